#pragma once
// The null-terminated vector of C strings that posix_spawn takes for its arguments and its
// environment.
#include <string>
#include <vector>

namespace testes {

// Points into `textos`, which must outlive the result and not change size while it is used.
inline std::vector<char*> vetorC(std::vector<std::string>& textos) {
  std::vector<char*> v;
  v.reserve(textos.size() + 1);
  for (auto& t : textos) v.push_back(t.data());
  v.push_back(nullptr);
  return v;
}

}  // namespace testes
