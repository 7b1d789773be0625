#pragma once

// The connection string of the throwaway cluster that ctest starts for the
// server tests (scripts/pg-cluster.sh).

#include "data/server/pg_connection.h"

#include <QCoreApplication>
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

// A connection string to a schema of its own, new and empty, so that tests
// running at the same time never see each other's tables. Each call makes
// another one.
inline QString isolatedServer()
{
    static int made = 0;
    const QString base = testServer();
    const QString schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    pg::Connection admin(base);
    admin.exec("DROP SCHEMA IF EXISTS " + schema.toStdString() + " CASCADE");
    admin.exec("CREATE SCHEMA " + schema.toStdString());
    return base + QStringLiteral(" options='-c search_path=%1'").arg(schema);
}

} // namespace kv::test
