// The installed services.
#include "base/ZEB_Services.h"

#include "base/ZEB_Workers.h"

namespace {
// Keeps one copy of the service record, which Services returns by reference.
ZEB_Services installed;
} // namespace

void InstallServices(const ZEB_Services& services)
{
    installed = services;
    const int threads = services.workerThreads > 0 ? services.workerThreads : DefaultWorkerThreads();
    // With an equal count nothing starts here; RunSplit starts missing threads at the first split
    // loop.
    if (threads != WorkerThreads()) SetWorkerThreads(threads);
}

const ZEB_Services& Services()
{
    return installed;
}
