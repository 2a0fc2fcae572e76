#pragma once
// The program's command line and standard streams as the system hands them over.
#include <string>
#include <vector>

namespace plataforma {

// The command line's arguments in UTF-8, the program's name first. Where the system hands main()
// its arguments in another encoding (Windows' ANSI code page), they are read again in full.
std::vector<std::string> argumentosDaLinha(int argc, char** argv);

// Standard output and standard error carry exactly the bytes written (UTF-8 text, "\n" line
// ends), as a reader of a pipe or a file expects; a console shows that UTF-8 as text.
void prepararSaidas();

}  // namespace plataforma
