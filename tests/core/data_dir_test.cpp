#include "core/data_dir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace lumetto {
namespace {
namespace fs = std::filesystem;

TEST(DataDir, PerPlatformLocations) {
  const fs::path home = "/home/ana";
  EXPECT_EQ(data_dir_for(Platform::macos, home, ""), "/home/ana/Library/Application Support/Lumetto");
  EXPECT_EQ(data_dir_for(Platform::windows, home, "C:/Users/ana/AppData/Roaming"),
            "C:/Users/ana/AppData/Roaming/Lumetto");
  EXPECT_EQ(data_dir_for(Platform::windows, home, ""), "/home/ana/Lumetto");  // APPDATA unset
  EXPECT_EQ(data_dir_for(Platform::other, home, "ignored"), "/home/ana/.local/share/Lumetto");
}

TEST(DataDir, IsCreatedWithItsParentsWhenAskedFor) {
  const fs::path expected = fs::path(QDir::homePath().toStdString()) / ".local/share/Lumetto";
  fs::remove_all(fs::path(QDir::homePath().toStdString()) / ".local");
  EXPECT_EQ(get_data_dir(), expected);
  EXPECT_TRUE(fs::is_directory(expected));
  EXPECT_EQ(default_db_path(), expected / "library.sqlite3");
}

}  // namespace
}  // namespace lumetto
