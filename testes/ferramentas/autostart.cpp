// The autostart entry's Exec line: an argument vector in the desktop file's own quoting.
#include <gtest/gtest.h>

#include "../../ferramentas/agente/autostart.hpp"

namespace {

TEST(Autostart, LinhaExec) {
  struct Caso {
    std::vector<std::string> args;
    std::string exec;
  };
  const Caso casos[] = {
      {{"/opt/tq/agente", "-servidor", "srv:7070"}, "/opt/tq/agente -servidor srv:7070"},
      {{"/home/ana/meus programas/agente"}, "\"/home/ana/meus programas/agente\""},
      {{"/a/agente", "-x", "$(rm -rf ~)"}, "/a/agente -x \"\\\\$(rm -rf ~)\""},
      {{"/a/agente", "a\"b"}, "/a/agente \"a\\\\\"b\""},
      {{"/a/agente", "c:\\x"}, "/a/agente \"c:\\\\\\\\x\""},
      {{"/a/agente", "100%"}, "/a/agente 100%%"},
      {{"/a/agente", ""}, "/a/agente \"\""},
      {{"/a/agente", "a;b", "`id`"}, "/a/agente \"a;b\" \"\\\\`id\\\\`\""},
  };
  for (const auto& c : casos) EXPECT_EQ(agente::linhaExec(c.args), c.exec);
}

}  // namespace
