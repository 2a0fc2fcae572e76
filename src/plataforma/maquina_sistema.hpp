#pragma once
// What each system gives guidMaquina() (plataforma/maquina.cpp); internal to plataforma.
#include <string>
#include <vector>

namespace plataforma::interno {

// The files the GUID is read from unless a test names others; none where it is kept elsewhere.
std::vector<std::string> arquivosMaquinaDoSistema();
// The GUID from where the system keeps it when no file is to be read; empty when it cannot be
// read, or when the system keeps it in files only.
std::string guidDoSistema();

}  // namespace plataforma::interno
