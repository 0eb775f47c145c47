#pragma once
// What a download or an upload can carry: the items of the selection dialogs,
// numbered as the register family's programs have always numbered them (a set
// of items is a bit mask, bit i = item i). The sessions run the chosen items
// in ascending order; the command line names them with the names below.

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

enum class TDownloadItem : uint8_t {
    PLU = 0,
    Department = 1,
    Recycling = 2,
    Parameter = 3,
    Vat = 4,
    Message = 5,
    FastSaleButton = 6,
    Tariff = 8,
    Cars = 9,
    ServiceInfo = 11,
    Logo = 12,
};

enum class TUploadItem : uint8_t {
    PLU = 0,
    Department = 1,
    Recycling = 2,
    Parameter = 3,
    FastSaleButton = 4,
};

struct TDownloadItemInfo {
    TDownloadItem Item;
    const char *CliName;  // empty: not offered by the command line
    // The register must not be on sale, and its report must be cleared (the
    // PLU item only where the register locks PLUs on an uncleared report).
    bool NeedsIdleRegister;
};
struct TUploadItemInfo {
    TUploadItem Item;
    const char *CliName;
};

// Every item in ascending order.
constexpr std::array<TDownloadItemInfo, 11> DownloadItemTable{{
    {TDownloadItem::PLU, "plu", true},
    {TDownloadItem::Department, "department", true},
    {TDownloadItem::Recycling, "recycling", true},
    {TDownloadItem::Parameter, "parameter", true},
    {TDownloadItem::Vat, "vat", true},
    {TDownloadItem::Message, "message", true},
    {TDownloadItem::FastSaleButton, "fastkeys", false},
    {TDownloadItem::Tariff, "tariff", false},
    {TDownloadItem::Cars, "cars", false},
    {TDownloadItem::ServiceInfo, "serviceinfo", true},
    {TDownloadItem::Logo, "", false},
}};
constexpr std::array<TUploadItemInfo, 5> UploadItemTable{{
    {TUploadItem::PLU, "plu"},
    {TUploadItem::Department, "department"},
    {TUploadItem::Recycling, "recycling"},
    {TUploadItem::Parameter, "parameter"},
    {TUploadItem::FastSaleButton, "fastkeys"},
}};

constexpr const TDownloadItemInfo &ItemInfo(TDownloadItem item) {
    for (const TDownloadItemInfo &i : DownloadItemTable)
        if (i.Item == item) return i;
    return DownloadItemTable.back();
}

// A set of items as the bit mask the program keeps.
template <typename Item>
class TItemSet {
  public:
    constexpr TItemSet() = default;
    constexpr TItemSet(std::initializer_list<Item> items) {
        for (Item i : items) insert(i);
    }
    constexpr bool contains(Item i) const { return Bits >> unsigned(i) & 1u; }
    constexpr void insert(Item i) { Bits |= 1u << unsigned(i); }
    constexpr void remove(Item i) { Bits &= ~(1u << unsigned(i)); }
    constexpr void clear() { Bits = 0; }
    // The items of this set that `other` does not hold.
    constexpr TItemSet Without(const TItemSet &other) const {
        TItemSet rest;
        rest.Bits = Bits & ~other.Bits;
        return rest;
    }
    constexpr bool isEmpty() const { return Bits == 0; }
    constexpr int size() const {
        int n = 0;
        for (uint32_t b = Bits; b; b &= b - 1) ++n;
        return n;
    }
    // The mask, bit i = item i.
    constexpr uint32_t Mask() const { return Bits; }
    constexpr bool operator==(const TItemSet &) const = default;

  private:
    uint32_t Bits = 0;
};

using TDownloadItems = TItemSet<TDownloadItem>;
using TUploadItems = TItemSet<TUploadItem>;
