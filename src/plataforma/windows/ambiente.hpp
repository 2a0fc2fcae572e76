#pragma once
// This process's environment as Win32 keeps it (UTF-16), and the block a started program gets.
#include <string>
#include <vector>

namespace plataforma::windows {

// The variable's value in UTF-8; empty when unset.
std::string variavel(const wchar_t* nome);

// An environment block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT): `atuais` ("NOME=valor",
// UTF-16) with `extra` ("NOME=valor", UTF-8) laid over them, a name in `extra` replacing the same
// name in `atuais` whatever its letter case, as Windows compares variable names; the entries
// sorted by name without regard to case, as the system expects, each ended by a zero, and the
// block by one more.
std::wstring montarBloco(const std::vector<std::wstring>& atuais, const std::vector<std::string>& extra);

// montarBloco over this process's environment.
std::wstring blocoAmbiente(const std::vector<std::string>& extra);

}  // namespace plataforma::windows
