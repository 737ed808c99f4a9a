#pragma once

// Small practice material made on the spot, so tests and benchmarks that open real viewers and players
// need no files of their own: a PDF score and a WAV recording.

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetto::testing {

// A PDF of `pages` pages, each with one black square further right than the last (so a page turn is
// something a screenshot shows).
inline QByteArray pdf_with_pages(int pages) {
  std::vector<std::string> objects;
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents " +
                      std::to_string(3 + pages + i) + " 0 R >>");
  }
  for (int i = 0; i < pages; ++i) {
    const std::string stream = "0 0 0 rg " + std::to_string(20 + 40 * i) + " 50 60 60 re f";
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream +
                      "\nendstream");
  }
  std::string out = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t n = 0; n < objects.size(); ++n) {
    offsets.push_back(out.size());
    out += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return QByteArray::fromStdString(out);
}

// `seconds` of a quiet A (8 kHz, 8-bit mono PCM): long enough to still be playing while a test runs.
inline QByteArray recording_wav(int seconds) {
  const int rate = 8000;
  const int samples = rate * seconds;
  QByteArray data;
  const auto u32 = [&data](quint32 v) {
    for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xff));
  };
  const auto u16 = [&data](quint16 v) {
    data.append(char(v & 0xff));
    data.append(char(v >> 8));
  };
  data.append("RIFF");
  u32(36 + samples);
  data.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate);  // bytes per second
  u16(1);     // block align
  u16(8);     // bits per sample
  data.append("data");
  u32(samples);
  for (int i = 0; i < samples; ++i) data.append(char(128 + 20 * std::sin(2 * M_PI * 440 * i / rate)));
  return data;
}

}  // namespace lumetto::testing
