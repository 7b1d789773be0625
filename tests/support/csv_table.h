// A CSV text as rows of cells by the header's labels, for tests that count
// what an export or a report wrote.

#pragma once

#include "data/csv/csv_parser.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace kv::test {

using CsvTable = std::vector<std::map<QString, QString>>;

inline CsvTable csvRowsByLabel(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    csv::RowParser parser(buffer, true);
    parser.detectSeparator();
    std::vector<QString> header;
    CsvTable rows;
    while (parser.next()) {
        std::vector<QString> cells;
        for (const std::string& c : parser.cells()) {
            cells.push_back(QString::fromStdString(c));
        }
        if (header.empty()) {
            header = cells;
            continue;
        }
        auto& r = rows.emplace_back();
        for (std::size_t i = 0; i < cells.size() && i < header.size(); ++i) {
            r[header[i]] = cells[i];
        }
    }
    return rows;
}

} // namespace kv::test
