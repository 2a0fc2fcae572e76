#pragma once
// Whole-file reads and private writes for the small settings files.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/erro.hpp"

namespace plataforma {

// The whole file; files larger than `limite` bytes are refused rather than read. Only a regular
// file is read: anything else at the name (a FIFO, a device, a folder) is refused at once, and
// logged, rather than waited on, so that a read never blocks.
[[nodiscard]] base::Resultado<std::string> lerArquivo(const std::string& caminho, std::size_t limite = 1 << 20);

// Whether what `caminho` holds may steer the program: its folder must be a real folder of this
// user that no other user can write to, and the file, where there is one, a regular file of this
// user that no other user can write to. The error says what is wrong and how to put it right.
[[nodiscard]] base::Vazio confiavel(const std::string& caminho);

// lerArquivo, for a settings file that is trusted only as confiavel() says; a file that is not
// trusted is refused (and logged) as a read failure.
[[nodiscard]] base::Resultado<std::string> lerArquivoPrivado(const std::string& caminho, std::size_t limite = 1 << 20);

// An advisory lock between processes (and between threads, each with its own Trava) on a lock
// file of its own, held until the object goes. Programs that do not ask for it are not stopped.
class Trava {
 public:
  Trava() = default;
  ~Trava();
  Trava(Trava&& o) noexcept;
  Trava& operator=(Trava&& o) noexcept;
  Trava(const Trava&) = delete;
  Trava& operator=(const Trava&) = delete;

 private:
  friend base::Resultado<Trava> travar(const std::string&, std::chrono::milliseconds);
  std::intptr_t h_ = -1;
};

// Takes the lock on `caminho` (a file created, owner-only, where missing), waiting at most `prazo`
// for another holder to let go; fails when it could not be had in that time.
[[nodiscard]] base::Resultado<Trava> travar(const std::string& caminho, std::chrono::milliseconds prazo);

// Whether the file's folder must be private (ours, owner-only), may be a shared one that other
// programs made, such as the desktop's autostart folder, or is the user's choice and must already
// exist (a picture saved where the user asked).
enum class Pasta { privada, comum, existente };

// Creates the file's folder and any missing parent (0700), then replaces the file with
// `conteudo` (0600). The new content is written beside it, flushed to disk and renamed over it,
// so that a reader in another process sees either the old file or the new one, never a partial
// write, and a crash leaves one of the two. What a process killed while writing left beside the
// file (its temporary copy, which may hold sealed secrets) is removed at the next write.
[[nodiscard]] base::Vazio escreverPrivado(const std::string& caminho, std::string_view conteudo,
                                          Pasta pasta = Pasta::privada);

// Creates the file with `conteudo` (0600) only where none exists: it is written whole under a name
// of its own and linked into place, so that the file is either all there or not there, and of two
// processes creating it at once the first one's stays. A file already there is left as it is;
// read it back to learn which one won.
[[nodiscard]] base::Vazio criarPrivadoUmaVez(const std::string& caminho, std::string_view conteudo,
                                             Pasta pasta = Pasta::privada);

// Creates `pasta` and any missing parent with owner-only permissions. A `pasta` that already
// exists must be a folder of this user; one that others may read or enter is made owner-only
// (and logged). A link, or a folder of another user, is refused rather than trusted with keys and
// logins.
[[nodiscard]] base::Vazio criarPastaPrivada(const std::string& pasta);

// Flushes a folder's entries (a rename or link just made in it) to disk.
[[nodiscard]] base::Vazio sincronizarPasta(const std::string& pasta);

// Whether something (a file, a folder) is at `caminho`.
bool existe(const std::string& caminho);
// Deletes the file; one that is not there counts as deleted.
void apagarArquivo(const std::string& caminho);
// Moves a damaged file out of the way under a new name beside it (".danificado", then
// ".danificado.1", ...), never over an earlier one; gives the new name.
[[nodiscard]] base::Resultado<std::string> guardarDeLado(const std::string& caminho);

}  // namespace plataforma
