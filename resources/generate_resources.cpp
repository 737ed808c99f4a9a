// Makes Lumetto's own resource files at build time, so no binary asset lives in the repository:
//   alarm.wav      the timer's alarm: a short two-note chime, synthesised here
//   LMT_icon.ico   the Windows application icon
//   lumetto.png    the same icon for desktop entries
//   check.png, check@2x.png   the check mark of the style sheet's check boxes
// Usage: generate_resources <output folder>

#include "ui/check_mark.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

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
  static constexpr Partial partials[] = {{1.0, 1.0, 2.2}, {2.0, 0.45, 3.5}, {2.76, 0.25, 5.0}, {5.4, 0.08, 8.0}};
  double v = 0;
  for (const auto& p : partials) v += p.gain * std::exp(-p.decay * t) * std::sin(2 * std::numbers::pi * freq * p.ratio * t);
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

// The icon: a metronome in the program's blue on a rounded square, its arm swung to one side.
QImage draw_icon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#1e293b"));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);
  QPainterPath body;
  body.moveTo(24, 10);
  body.lineTo(40, 10);
  body.lineTo(50, 54);
  body.lineTo(14, 54);
  body.closeSubpath();
  p.setBrush(QColor("#3b82f6"));
  p.drawPath(body);
  p.setBrush(QColor("#0f172a"));
  p.drawRect(QRectF(18, 42, 28, 4));
  p.setPen(QPen(QColor("#f8fafc"), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 44), QPointF(44, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor("#fbbf24"));
  p.drawEllipse(QPointF(40.5, 23), 3.6, 3.6);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_resources <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!write_alarm(dir + "/alarm.wav")) {
    std::fprintf(stderr, "cannot write %s/alarm.wav\n", dir.c_str());
    return 1;
  }
  if (!draw_icon(256).save(QString::fromStdString(dir + "/lumetto.png"), "PNG")) {
    std::fprintf(stderr, "cannot write %s/lumetto.png\n", dir.c_str());
    return 1;
  }
  if (!draw_icon(64).save(QString::fromStdString(dir + "/LMT_icon.ico"), "ICO")) {
    std::fprintf(stderr, "cannot write %s/LMT_icon.ico\n", dir.c_str());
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
