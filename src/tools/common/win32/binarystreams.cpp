// Programs on Windows read and write their standard streams, and the files they open, in binary
// mode, as on POSIX: a Y4M picture or a WAV sound on standard output, or a message on standard
// error, must not gain carriage returns. Linked into every program of the Windows build.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    _fmode = _O_BINARY;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};

const BinaryStreams g_binaryStreams;

}  // namespace
