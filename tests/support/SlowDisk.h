#pragma once
// A slow disk for a test or a benchmark: the files of `source` seen under `mountPoint` through
// quenlo-slowfs (support/slowfs/SlowFs.cpp), where every open and every read first waits
// `delayMs`, and, with a `gate`, for as long as the file `gate` exists. Mounted while the object lives; unmounted by its destructor. mounted() tells whether
// the mount came up (FUSE needs /dev/fuse and the right to mount), and why not in problem().
#include <QProcess>
#include <QString>

namespace fixtures {

class SlowDisk
{
public:
    SlowDisk(const QString &source, const QString &mountPoint, int delayMs, const QString &gate = {});
    ~SlowDisk();
    SlowDisk(const SlowDisk &) = delete;
    SlowDisk &operator=(const SlowDisk &) = delete;

    bool mounted() const { return mounted_; }
    QString problem() const { return problem_; }

private:
    QString mountPoint_;
    QProcess process_;
    bool mounted_ = false;
    QString problem_;
};

} // namespace fixtures
