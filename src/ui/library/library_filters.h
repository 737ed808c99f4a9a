#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/database/records.h"

// The library window's three filters (name text, file type, tags) and its list of file types, as
// plain functions over the library.
namespace lumetto {

class Store;

// A web link for the filters and the type list: kind "url", or a path beginning with "http://" or
// "https://".
bool is_web_link(const Asset& asset);

struct LibraryFilter {
  QString search;     // trimmed and lower-cased; empty when none
  QString file_type;  // empty (all), "url", or an extension such as ".pdf"
  QStringList tags;   // every one of them must be carried

  bool active() const { return !search.isEmpty() || !file_type.isEmpty() || !tags.isEmpty(); }
};

struct FilteredIds {
  QSet<std::int64_t> assets;
  QSet<std::int64_t> collections;
};

// The assets and collections that pass every active filter. A collection passes the type filter when
// one of its files has that type.
FilteredIds filter_library(Store& store, const LibraryFilter& filter);

// "Showing 3 item(s) (2 files, 1 collections) - search: 'etude' | type: .pdf | tags: scales".
QString filter_status_text(const LibraryFilter& filter, const FilteredIds& ids);

// One entry of the type list: its label and the value the filter takes.
struct TypeChoice {
  QString label;
  QString value;
};

// "All File Types", then "URLs" when some asset is a web link, then one "PDF files (*.pdf)" entry per
// extension of the other assets, in ascending order.
std::vector<TypeChoice> type_choices(const std::vector<Asset>& assets);

}  // namespace lumetto
