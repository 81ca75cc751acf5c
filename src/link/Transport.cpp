/*
 * Picks the worker's transport from one flag: HTTP binding when useHttp is set, otherwise the
 * direct socket, each with its log name.
 */
#include "link/Transport.h"

#include "link/MirvexHttp.h"
#include "link/MirvexSocket.h"

namespace pintaro {

std::unique_ptr<TTransport> MakeTransport(bool useHttp, TLinkHost *host)
{
    if (useHttp)
        return std::make_unique<TMirvexHttp>(host);
    return std::make_unique<TMirvexSocket>(host);
}

QString TransportNameFor(bool useHttp)
{
    return useHttp ? QStringLiteral("ctHttp") : QStringLiteral("ctSocket");
}

} // namespace pintaro
