// Build tool: turns the button icons, drawn as PNG files at each size a
// button shows, into pixel arrays compiled into the program, so that a
// button needs neither an image nor an icon plugin to show its icon.
//
//   kv_icon_pixels OUTPUT.cpp NAME-SIZE.png...

#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char** argv)
{
    // The tool needs the output path and at least one PNG. It exits with 2 on wrong usage, and
    // with 1 on a bad image or an output that cannot be written.
    if (argc < 3) {
        std::fprintf(stderr, "usage: kv_icon_pixels OUTPUT.cpp NAME-SIZE.png...\n");
        return 2;
    }
    QByteArray arrays;
    QByteArray table;
    // Each input becomes one array kPixelsN, with N counting inputs from zero, plus one table row;
    // the rows keep command-line order.
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QString base = QFileInfo(path).completeBaseName();
        // The name is what comes before the last dash: "OK04-16" gives "OK04". The dash test
        // rejects both a missing dash (-1) and a leading one (empty name). The size in the file
        // name is not read; the row takes the image's width.
        const qsizetype dash = base.lastIndexOf(QLatin1Char('-'));
        // The premultiplied ARGB32 format is the one buttonIcon reads the pixels back as; an
        // unreadable file gives a null image.
        const QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (dash <= 0 || image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "kv_icon_pixels: %s is not a square NAME-SIZE.png image\n", argv[i]);
            return 1;
        }
        const QByteArray array = "kPixels" + QByteArray::number(i - 2);
        arrays += "const std::uint32_t " + array + "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // A new source line starts every eight pixels, counted across rows, so a 16×16
                // icon gives 32 lines of eight.
                arrays += ((x + y * image.width()) % 8 == 0 ? "\n    0x" : " 0x");
                // Hex is padded to eight digits, e.g. 0xff becomes 0x000000ff.
                arrays += QByteArray::number(line[x], 16).rightJustified(8, '0') + ",";
            }
        }
        arrays += "\n};\n";
        table += "    {\"" + base.left(dash).toLatin1() + "\", " + QByteArray::number(image.width()) + ", "
            + array + "},\n";
    }
    // QSaveFile replaces the output only on commit, so a failed run leaves the previous file in
    // place.
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "kv_icon_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    out.write("// Made by kv_icon_pixels from resources/icons at build time.\n\n"
              "#include \"resources/icon_pixels.h\"\n\n"
              "namespace kv::icon_pixels {\nnamespace {\n\n");
    out.write(arrays);
    out.write("\nconst Image kImages[] = {\n" + table
        + "};\n\n} // namespace\n\n"
          "std::span<const Image> images()\n{\n    return kImages;\n}\n\n} // namespace kv::icon_pixels\n");
    return out.commit() ? 0 : 1;
}
