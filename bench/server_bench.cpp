/*
 * Gives each server benchmark a schema of its own. freshSchema drops and recreates the schema
 * through an admin connection. It then returns a connection string whose search_path points at
 * that schema, and dropSchema removes it afterwards.
 */
#include "bench/server_bench.h"

#include "data/server/pg_connection.h"

#include <cstdio>
#include <cstdlib>

namespace kv::bench {

QString freshSchema(const QString& base, const QString& schema)
{
    pg::Connection admin(base);
    if (!admin.ok()) {
        std::fprintf(stderr, "no server at %s: %s\n", qPrintable(base), qPrintable(admin.errorText()));
        std::exit(1);
    }
    // Keeps NOTICE messages, such as the one DROP ... IF EXISTS gives for a missing schema, off
    // the output.
    admin.exec("SET client_min_messages = warning");
    admin.exec("DROP SCHEMA IF EXISTS " + schema.toStdString() + " CASCADE");
    admin.exec("CREATE SCHEMA " + schema.toStdString());
    // For schema bench1 this appends " options='-c search_path=bench1'", so unqualified table
    // names on later connections resolve there.
    return base + QStringLiteral(" options='-c search_path=%1'").arg(schema);
}

void dropSchema(const QString& base, const QString& schema)
{
    pg::Connection admin(base);
    admin.exec("SET client_min_messages = warning");
    admin.exec("DROP SCHEMA IF EXISTS " + schema.toStdString() + " CASCADE");
}

} // namespace kv::bench
