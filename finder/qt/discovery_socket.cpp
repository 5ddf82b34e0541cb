#include "finder/qt/discovery_socket.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include "finder/core/unit_config.h"

namespace {

// How long datagrams are handed to the owner before the event loop gets its turn.
constexpr int HandOverSliceMs = 50;

}  // namespace

CDiscoverySocket::CDiscoverySocket(DiscoveryOwner* owner, std::function<void(const std::string&)> onFailure)
    : Owner(owner)
{
    if (!endpoint_.IsOpen()) {
        onFailure(endpoint_.Failure());
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(endpoint_.Handle(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CDiscoverySocket::OnReceive);
}

CDiscoverySocket::~CDiscoverySocket()
{
    if (Owner)
        Owner->ReleaseRecordCopies();
    notifier_.reset();
}

void CDiscoverySocket::SendSearch()
{
    if (!endpoint_.IsOpen())
        return;
    if (!endpoint_.SendSearch()) {
        if (Owner)
            Owner->OnNoBroadcastInterface();
        return;
    }
    HandOverLater();
}

bool CDiscoverySocket::SendConfig(const UnitConfig& record, const std::vector<unsigned>& interfaces)
{
    return endpoint_.SendConfig(record, interfaces);
}

void CDiscoverySocket::HandOverLater()
{
    if (!endpoint_.Waiting().empty())
        QTimer::singleShot(0, this, &CDiscoverySocket::OnReceive);
}

void CDiscoverySocket::OnReceive()
{
    // A burst of replies can outrun the owner's work on each: the socket is
    // emptied into memory before every hand-over, so the kernel's buffer
    // never fills while the owner is busy. The owner still gets one call per
    // datagram, in the order they came, each relayed before it is handed over.
    endpoint_.TakeWaiting();
    if (delivering_)
        return;  // an outer call, further up the stack, hands these over
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    // HandOverSliceMs at a time, so a flood of datagrams cannot keep the
    // window from drawing and answering the user; the rest follow right after.
    QElapsedTimer busy;
    busy.start();
    auto& waiting = endpoint_.Waiting();
    while (!waiting.empty() && busy.elapsed() < HandOverSliceMs) {
        const DiscoveryEndpoint::Received next = std::move(waiting.front());
        waiting.pop_front();
        arrivalInterface_ = next.interfaceIndex;
        Owner->OnUnitReply(next.bytes.data(), int(next.bytes.size() - 4), next.sender);
        arrivalInterface_ = 0;
        endpoint_.TakeWaiting();
    }
    endpoint_.RelayTaken();
    HandOverLater();
}
