/*
 * Joins the endpoint to its owner. Replies reach the owner through OnReceive, started by the
 * notifier or a zero-delay timer, while searches and settings go straight to the endpoint. The
 * owner must outlive this object, whose destructor still calls it.
 */
#include "finder/qt/discovery_socket.h"

#include <QSocketNotifier>
#include <QTimer>

#include "finder/core/unit_config.h"

CDiscoverySocket::CDiscoverySocket(DiscoveryOwner* owner, std::function<void(const std::string&)> onFailure)
    : Owner(owner), handOver_(endpoint_)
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
    // The notifier tells of data in the socket, not of datagrams already taken out of it, so these
    // need a timer.
    if (!endpoint_.Waiting().empty())
        QTimer::singleShot(0, this, &CDiscoverySocket::OnReceive);
}

void CDiscoverySocket::OnReceive()
{
    const bool more = handOver_.HandOver([this](const DiscoveryEndpoint::Received& next) {
        // Set only around the owner's call, which may ask ArrivalInterface for it.
        arrivalInterface_ = next.interfaceIndex;
        Owner->OnUnitReply(next.bytes.data(), int(next.bytes.size() - 4), next.sender);
        arrivalInterface_ = 0;
    });
    if (more)
        QTimer::singleShot(0, this, &CDiscoverySocket::OnReceive);
}
