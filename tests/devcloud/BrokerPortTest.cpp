// The broker fixture's ports are the broker's own: a candidate port where another server listens
// accepts connections before the broker has found it taken, so the fixture counts the broker as
// started only once its own process listens there, and moves on to another candidate; the
// listening sockets of a process are read from /proc.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "HeldLoopbackPort.h"
#include "LoopbackListenerOwner.h"
#include "LoopbackPortCandidate.h"
#include "MosquittoBroker.h"
#include "MqttTestClient.h"

namespace {

TEST(BrokerPortTest, ListeningSocketsAreReadFromTheKernelsTable) {
    const std::string table =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1111 1 0\n"
        "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2222 1 0\n"
        "   2: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0        0 3333 1 0\n"
        "   3: 0100007F:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4444 1 0\n"
        "   4: 0200007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 5555 1 0\n"
        "   5: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 0 1 0\n"
        "   6: 0100007F:1F90 00000000:0000\n";
    // Port 8080 (1F90): the loopback and the every-address listeners; not a connection on it,
    // a listener of the next port or of another address, one without an inode or a cut line.
    EXPECT_EQ(ListeningSocketInodes(table, 8080), (std::set<std::string>{"1111", "2222"}));
    EXPECT_EQ(ListeningSocketInodes(table, 8081), (std::set<std::string>{"4444"}));
    EXPECT_TRUE(ListeningSocketInodes(table, 80).empty());
    EXPECT_TRUE(ListeningSocketInodes("", 8080).empty());

    // This process's own listener is its own, and nobody's else.
    HeldLoopbackPort held(HeldLoopbackPort::Mode::Listening);
    ASSERT_GT(held.Port(), 0);
    EXPECT_TRUE(LoopbackListenerOwnedBy(getpid(), held.Port()));
    EXPECT_FALSE(LoopbackListenerOwnedBy(getppid(), held.Port()));
}

// The plain port, or the TLS port, is first a port where another server listens: the broker
// is started on others, and a client reaches the broker there.
TEST(BrokerPortTest, TheFixtureMovesOnFromAPortAnotherServerListensOn) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "the TLS port held" : "the plain port held");
        HeldLoopbackPort held(HeldLoopbackPort::Mode::Listening);
        ASSERT_GT(held.Port(), 0);
        int asked = 0;
        // The constructor takes the plain port, EnableTls the TLS port.
        const int heldAt = tls ? 1 : 0;
        MosquittoBroker broker([&] { return asked++ == heldAt ? held.Port() : LoopbackPortCandidate(); });
        std::string error;
        if (tls) {
            ASSERT_TRUE(broker.EnableTls(&error)) << error;
        }
        ASSERT_TRUE(broker.Start(&error)) << error;
        EXPECT_NE(broker.Port(), held.Port());
        EXPECT_NE(broker.TlsPort(), held.Port());
        EXPECT_GT(asked, heldAt + 1);  // another candidate after the held one

        MqttTestClient publisher;
        EXPECT_EQ(publisher.Connect(broker.Host(), broker.Port(), broker.PublisherUser(), broker.PublisherPassword()), 0)
            << broker.Output();
    }
}

}  // namespace
