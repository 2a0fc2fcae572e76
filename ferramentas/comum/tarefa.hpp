#pragma once
// The tools start their threads as the viewer does: a refusal is an error value.
#include "base/thread.hpp"

namespace ferramentas {

using base::iniciarThread;

}  // namespace ferramentas
