#include "machine/machinelimits.h"
#include "machine/machinelog.h"

#include <QDebug>

int capReportedCount(int count, int max, const char *what)
{
    if (count > max) {
        qCWarning(lcMachine) << Q_FUNC_INFO << "reported" << what << "count" << count << "exceeds" << max
                             << "- the excess" << (count - max) << "is dropped";
        return max;
    }
    return count < 0 ? 0 : count;
}
