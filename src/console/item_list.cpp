#include "console/item_list.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "console/error.h"
#include "console/text_value.h"

namespace zuvuza {

namespace {

constexpr std::uint16_t kEndTag = 0xFFFF;
constexpr char kEndMark = '\x01';

void AppendTag(std::string& out, std::uint16_t tag) {
  out.push_back(static_cast<char>(tag & 0xFF));
  out.push_back(static_cast<char>(tag >> 8));
}

std::string StoredForm(std::initializer_list<std::pair<std::uint16_t, std::string_view>> lines) {
  std::string out;
  for (const auto& [tag, text] : lines) {
    AppendTag(out, tag);
    out.append(text);
    out.push_back('\0');
  }
  AppendTag(out, kEndTag);
  out.push_back(kEndMark);
  return out;
}

// The blanks passed over before and after an item: spaces, tabs and line
// feeds. A carriage return is not one of them; it belongs to the item.
bool IsBlankAroundItem(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Bytes past the end of a stored form that lacks its end mark read as the
// end mark, so a short list ends the data instead of running off its end.
char ByteAt(const std::string& stored, std::size_t i) {
  return i < stored.size() ? stored[i] : kEndMark;
}

}  // namespace

ItemList::ItemList()
    : ItemList(StoredForm({
          {163, " January, February, March, April, May, June"},
          {164, " July, August, September, October, November, December"},
      })) {}

ItemList::ItemList(std::string stored) : stored_(std::move(stored)) {}

void ItemList::RewindItems(std::uint16_t tag) {
  std::size_t line = 0;
  while (line + 2 <= stored_.size()) {
    const auto lineTag =
        static_cast<std::uint16_t>(static_cast<std::uint8_t>(stored_[line]) |
                                   static_cast<std::uint8_t>(stored_[line + 1]) << 8);
    // The end mark's tag is the highest, so no tag passes it.
    if (lineTag >= tag || lineTag == kEndTag) break;
    const std::size_t nul = stored_.find('\0', line + 2);
    if (nul == std::string::npos) {
      line = stored_.size();
      break;
    }
    line = nul + 1;
  }
  position_ = line + 2;
  positioned_ = true;
}

void ItemList::ReadItem(TextValue& variable) {
  if (!positioned_) {
    position_ = 2;
    positioned_ = true;
  }
  std::size_t i = position_;
  while (IsBlankAroundItem(ByteAt(stored_, i))) ++i;
  if (ByteAt(stored_, i) == kEndMark) {
    position_ = i;
    RaiseError(kOutOfData);
  }

  std::string_view item;
  const std::string_view all = stored_;
  if (stored_[i] == '"') {
    const std::size_t start = i + 1;
    std::size_t end = start;
    while (end < all.size() && all[end] != '"' && all[end] != '\0') ++end;
    item = all.substr(start, end - start);
    i = (end < all.size() && all[end] == '"') ? end + 1 : end;
  } else {
    std::size_t end = i;
    while (end < all.size() && all[end] != ',' && all[end] != '\0') ++end;
    item = all.substr(i, end - i);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    i = end;
  }

  while (IsBlankAroundItem(ByteAt(stored_, i))) ++i;
  if (i < all.size() && all[i] == ',') {
    position_ = i + 1;
  } else if (i < all.size() && all[i] == '\0') {
    position_ = i + 3;  // past the NUL and the next line's tag
  } else {
    position_ = i;
    RaiseError(kSyntaxError);
  }
  AssignText(variable, TextValue(item));
}

}  // namespace zuvuza
