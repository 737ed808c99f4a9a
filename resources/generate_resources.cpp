// Makes Lumetto's own resource files at build time, so no binary asset lives in the repository:
//   alarm.wav      the timer's alarm: a short two-note chime, synthesised here
//   LMT_icon.ico   the Windows application icon, every size Windows asks for in one file
//   Lumetto.icns   the macOS bundle's icon
//   lumetto.png    the icon the program sets on its own windows
//   icons/hicolor/<n>x<n>/apps/<icon name>.png   the desktop's icon theme sizes
//   check.png, check@2x.png   the check mark of the style sheet's check boxes
// The icons are all rendered from one drawing of ours, resources/icons/lumetto.svg.
// Usage: generate_resources <output folder> <icon svg> <icon name>

#include "ui/check_mark.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

void put_u16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void put_u32(std::ofstream& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A bell-like note: a few inharmonic partials, each with its own exponential decay, and a 5 ms attack
// so the note starts without a click.
double bell(double t, double freq) {
  if (t < 0) return 0;
  struct Partial {
    double ratio, gain, decay;
  };
  static constexpr Partial partials[] = {
      {1.0, 1.0, 2.2}, {2.0, 0.45, 3.5}, {2.76, 0.25, 5.0}, {5.4, 0.08, 8.0}};
  double v = 0;
  for (const auto& p : partials)
    v += p.gain * std::exp(-p.decay * t) * std::sin(2 * std::numbers::pi * freq * p.ratio * t);
  const double attack = std::min(1.0, t / 0.005);
  return v * attack;
}

bool write_alarm(const std::string& path) {
  constexpr int rate = 44100;
  constexpr double seconds = 1.6;
  const int frames = static_cast<int>(rate * seconds);
  std::vector<std::int16_t> samples(frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // E6 then C6, a major third down: friendly, but hard to miss.
    double v = 0.55 * bell(t, 1318.51) + 0.55 * bell(t - 0.28, 1046.50);
    const double fade = t > seconds - 0.1 ? (seconds - t) / 0.1 : 1.0;
    v = std::clamp(v * 0.5 * fade, -1.0, 1.0);
    samples[i] = static_cast<std::int16_t>(std::lround(v * 32767));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put_u32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put_u32(out, 16);
  put_u16(out, 1);  // PCM
  put_u16(out, 1);  // mono
  put_u32(out, rate);
  put_u32(out, rate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out.write("data", 4);
  put_u32(out, data_bytes);
  for (const auto s : samples) put_u16(out, static_cast<std::uint16_t>(s));
  return static_cast<bool>(out);
}

// Renders the drawing at `size` pixels square.
QImage render_icon(QSvgRenderer& svg, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  svg.render(&p, QRectF(0, 0, size, size));
  return image;
}

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An .ico holding one PNG-compressed image per size, which Windows has read since Vista. Qt's own
// writer stores a single size, and Explorer, the task bar and the title bar each ask for another.
bool write_ico(const std::string& path, QSvgRenderer& svg) {
  static constexpr int sizes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
  std::vector<QByteArray> images;
  for (const int size : sizes) images.push_back(png_bytes(render_icon(svg, size)));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const auto count = static_cast<std::uint16_t>(images.size());
  put_u16(out, 0);  // reserved
  put_u16(out, 1);  // icon
  put_u16(out, count);
  std::uint32_t offset = 6 + 16u * count;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = sizes[i];
    out.put(static_cast<char>(size >= 256 ? 0 : size));  // 0 means 256
    out.put(static_cast<char>(size >= 256 ? 0 : size));
    out.put(0);        // no palette
    out.put(0);        // reserved
    put_u16(out, 1);   // colour planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, static_cast<std::uint32_t>(images[i].size()));
    put_u32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images) out.write(image.constData(), image.size());
  return static_cast<bool>(out);
}

void put_u32_be(std::ofstream& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A macOS .icns: big-endian chunks, each a four-letter type and a PNG of the size that type names.
bool write_icns(const std::string& path, QSvgRenderer& svg) {
  struct Entry {
    const char* type;
    int size;
  };
  static constexpr Entry entries[] = {{"icp4", 16},  {"icp5", 32},  {"ic11", 32},  {"ic12", 64},
                                      {"ic07", 128}, {"ic08", 256}, {"ic13", 256}, {"ic09", 512},
                                      {"ic14", 512}, {"ic10", 1024}};
  std::vector<QByteArray> images;
  std::uint32_t total = 8;
  for (const Entry& entry : entries) {
    images.push_back(png_bytes(render_icon(svg, entry.size)));
    total += 8 + static_cast<std::uint32_t>(images.back().size());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write("icns", 4);
  put_u32_be(out, total);
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.write(entries[i].type, 4);
    put_u32_be(out, 8 + static_cast<std::uint32_t>(images[i].size()));
    out.write(images[i].constData(), images[i].size());
  }
  return static_cast<bool>(out);
}

bool write_icon_theme(const std::string& dir, QSvgRenderer& svg, const QString& icon_name) {
  static constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
  for (const int size : sizes) {
    const QString folder =
        QString::fromStdString(dir) + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
    if (!QDir().mkpath(folder)) return false;
    if (!render_icon(svg, size).save(folder + "/" + icon_name + ".png", "PNG")) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate_resources <output folder> <icon svg> <icon name>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const QString icon_name = QString::fromLocal8Bit(argv[3]);
  if (!write_alarm(dir + "/alarm.wav")) {
    std::fprintf(stderr, "cannot write %s/alarm.wav\n", dir.c_str());
    return 1;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "cannot read the icon drawing %s\n", argv[2]);
    return 1;
  }
  if (!render_icon(svg, 256).save(QString::fromStdString(dir + "/lumetto.png"), "PNG")) {
    std::fprintf(stderr, "cannot write %s/lumetto.png\n", dir.c_str());
    return 1;
  }
  if (!write_ico(dir + "/LMT_icon.ico", svg)) {
    std::fprintf(stderr, "cannot write %s/LMT_icon.ico\n", dir.c_str());
    return 1;
  }
  if (!write_icns(dir + "/Lumetto.icns", svg)) {
    std::fprintf(stderr, "cannot write %s/Lumetto.icns\n", dir.c_str());
    return 1;
  }
  if (!write_icon_theme(dir, svg, icon_name)) {
    std::fprintf(stderr, "cannot write the icon theme sizes under %s/icons\n", dir.c_str());
    return 1;
  }
  for (const int scale : {1, 2}) {
    const std::string name = dir + (scale == 1 ? "/check.png" : "/check@2x.png");
    if (!lumetto::draw_check_mark(scale).save(QString::fromStdString(name), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
