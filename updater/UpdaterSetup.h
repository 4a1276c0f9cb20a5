// What the updater works with: the browser's process name, the server source,
// the signature check and the window's timers. The program users run takes
// the fixed values; the tests' build may take others from its environment.
#pragma once

#include "updater/BrowserSource.h"
#include "updater/UpdateJob.h"
#include "updater/sjj.h"

#include <memory>

struct UpdaterSetup {
    TUpdateJob::Settings job;
    TfrmSjj::Timings timings;
    std::shared_ptr<TBrowserSource> source;

    static UpdaterSetup forFolder(const QString &folder);
};
