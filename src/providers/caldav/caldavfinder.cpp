/*
 * Wraps discovery in a starter that runs it on a worker thread and posts the result to the main
 * loop.
 */
#include "providers/caldav/caldavfinder.h"

#include "platform/httpclient.h"

#include <utility>

namespace pellmara {

CalDavFindStarter CalDavFinderOn(MainLoop& loop, WorkerThreads& threads) {
    return [&loop, &threads](const std::string& serverUrl, const DavCredentials& credentials, ReceiverToken receiver,
                             std::function<void(const CalDavDiscovery&)> done) {
        // Address, credentials and receiver are copied, because the thread outlives this call;
        // only the loop is held by reference.
        threads.Start([&loop, serverUrl, credentials, receiver, done = std::move(done)] {
            CalDavDiscovery discovery;
            {
                // The inner block destroys the session before the thread's network state is
                // released.
                DavSession session(credentials, [receiver] { return receiver.expired(); });
                discovery = DiscoverCalDav(session, serverUrl);
            }
            ReleaseThreadNetworkState();
            loop.Post(receiver, [done, discovery] { done(discovery); });
        });
    };
}

} // namespace pellmara
