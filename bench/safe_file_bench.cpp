#include "core/base/safe_file.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Cost of one crash-safe replacement (write, fsync, rename, folder fsync) of a settings-sized file.
void BM_SafeFileReplace(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.cfg"));
    const QByteArray data(static_cast<qsizetype>(state.range(0)), 'x');
    for (auto _ : state) {
        if (!kovrat::SafeFile::replace(path, data)) {
            state.SkipWithError("replace failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SafeFileReplace)->Arg(4 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
