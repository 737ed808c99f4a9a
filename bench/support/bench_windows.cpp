// The "application" of the Wayland layout benchmark: N plain windows titled "bench window <i>",
// running until it is ended.
//   bench_windows N
#include <QApplication>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 1;
  std::vector<std::unique_ptr<QWidget>> windows;
  for (int i = 0; i < count; ++i) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("bench window %1").arg(i));
    window->resize(300, 200);
    window->show();
    windows.push_back(std::move(window));
  }
  return app.exec();
}
