// The HTTP client's reply reading over arbitrary input: the whole input is what the server
// sends, through one end of a socket pair whose other end is handed to the client as an already
// connected socket. Status line, header fields, interim replies, bodies by length, by chunks and
// until close, gzip decoding and the cookie jar all see it. Failures and decoder errors are
// expected; anything the sanitizers see is a finding.

#include "net/Cookies.h"
#include "net/GzipStream.h"
#include "net/HTTPSend.h"
#include "platform/Classes.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    int Fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds) != 0)
        return 0;
    // The server side writes the input and then closes its sending half, so no read waits.
    // What fits into the socket's buffer is written at once; a helper thread writes the rest
    // while the client reads.
    size_t Done = 0;
    while (Done < Size) {
        const ssize_t N = ::send(Fds[1], Data + Done, Size - Done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (N <= 0)
            break;
        Done += size_t(N);
    }
    std::thread Server;
    if (Done < Size) {
        Server = std::thread([&, Done]() mutable {
            while (Done < Size) {
                const ssize_t N = ::send(Fds[1], Data + Done, Size - Done, MSG_NOSIGNAL);
                if (N <= 0)
                    break;  // the client has gone
                Done += size_t(N);
            }
            ::shutdown(Fds[1], SHUT_WR);
        });
    } else {
        ::shutdown(Fds[1], SHUT_WR);
    }
    TCookieJar Jar;
    {
        THTTPSend H;
        H.Protocol = "1.1";
        H.ReadTimeout = 2000;
        H.RequestTimeout = 5000;
        H.MaxBodySize = 1024 * 1024;
        H.MaxHeadSize = 64 * 1024;
        H.CookieJar = &Jar;
        if (H.UseConnection(Fds[0], "http://fuzz.test/")) {
            TMemoryStream Out;
            try {
                H.Get("http://fuzz.test/dir/page.html", &Out);
            } catch (const Exception&) {
            }
        }
    }  // the client closes its end
    if (Server.joinable())
        Server.join();
    ::close(Fds[1]);
    return 0;
}
