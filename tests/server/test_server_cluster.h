#pragma once

// The connection string of the throwaway cluster that ctest starts for the
// server tests (scripts/pg-cluster.sh).

#include <QFile>
#include <QString>

namespace kv::test {

inline QString testServer()
{
    QFile file(QStringLiteral(KV_TEST_CLUSTER_CONNINFO));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace kv::test
