// Record layouts declared once.
//
// A record is a plain struct whose members are in file order. ZARC_LAYOUT(T, a, b, ...)
// declares which members make up the record on file; reading, writing and the length on
// file all follow from that one declaration. Members may be
//   - integers and floats (little-endian, their own width on file),
//   - std::array of any of these (elements one after another),
//   - another struct with a layout (nested in place).
// Nothing depends on the host's struct packing or byte order.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/OS.h"

namespace zarc {

using u8 = uint8_t;
using s8 = int8_t;
using u16 = uint16_t;
using s16 = int16_t;
using u32 = uint32_t;
using s32 = int32_t;
using f32 = float;

namespace layout {

template <class T>
struct Fields {
  static constexpr bool declared = false;
};

template <class T>
struct is_std_array : std::false_type {};
template <class U, size_t N>
struct is_std_array<std::array<U, N>> : std::true_type {};

template <class T>
constexpr size_t SizeOf();

template <class T, class Tuple, size_t... I>
constexpr size_t SumSizes(std::index_sequence<I...>) {
  return (size_t{0} + ... +
          SizeOf<std::remove_cvref_t<decltype(std::declval<T&>().*std::get<I>(Tuple{}))>>());
}

// Length on file of a member type or record.
template <class T>
constexpr size_t SizeOf() {
  if constexpr (std::is_arithmetic_v<T>) {
    return sizeof(T);
  } else if constexpr (is_std_array<T>::value) {
    return std::tuple_size_v<T> * SizeOf<typename T::value_type>();
  } else {
    static_assert(Fields<T>::declared, "record without ZARC_LAYOUT");
    using Tuple = std::remove_cv_t<decltype(Fields<T>::list)>;
    return SumSizes<T, Tuple>(std::make_index_sequence<std::tuple_size_v<Tuple>>{});
  }
}

template <class T>
void Decode(const u8* p, T& v);
template <class T>
void Encode(const T& v, u8* p);

template <class T>
void Decode(const u8* p, T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    v = p[0] != 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits b = 0;
    for (size_t i = 0; i < sizeof(T); ++i) b |= Bits(p[i]) << (8 * i);
    v = std::bit_cast<T>(b);
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = U(u | (U(p[i]) << (8 * i)));
    v = static_cast<T>(u);
  } else if constexpr (is_std_array<T>::value) {
    constexpr size_t step = SizeOf<typename T::value_type>();
    for (size_t i = 0; i < v.size(); ++i) Decode(p + i * step, v[i]);
  } else {
    size_t off = 0;
    std::apply(
        [&](auto... member) {
          ((Decode(p + off, v.*member),
            off += SizeOf<std::remove_cvref_t<decltype(v.*member)>>()),
           ...);
        },
        Fields<T>::list);
  }
}

template <class T>
void Encode(const T& v, u8* p) {
  if constexpr (std::is_same_v<T, bool>) {
    p[0] = v ? 1 : 0;
  } else if constexpr (std::is_floating_point_v<T>) {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    Bits b = std::bit_cast<Bits>(v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = u8(b >> (8 * i));
  } else if constexpr (std::is_integral_v<T>) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = u8(u >> (8 * i));
  } else if constexpr (is_std_array<T>::value) {
    constexpr size_t step = SizeOf<typename T::value_type>();
    for (size_t i = 0; i < v.size(); ++i) Encode(v[i], p + i * step);
  } else {
    size_t off = 0;
    std::apply(
        [&](auto... member) {
          ((Encode(v.*member, p + off),
            off += SizeOf<std::remove_cvref_t<decltype(v.*member)>>()),
           ...);
        },
        Fields<T>::list);
  }
}

}  // namespace layout

// Length on file of a record type.
template <class T>
inline constexpr size_t kSize = layout::SizeOf<T>();

// The position n bytes after pos, for the parts of a record that follow its fixed part.
// Positions are signed 32-bit: one that would pass the largest, or that follows a negative
// position, is given as -1, where the file layer reads zeros and writes nothing.
constexpr int32_t PosAfter(int32_t pos, int64_t n) {
  const int64_t at = int64_t(pos) + n;
  return pos < 0 || at < 0 || at > int64_t(INT32_MAX) ? -1 : int32_t(at);
}

// Reads a record of type T at pos of the file at path. Bytes past the end of the file read
// as zero. Returns the number of bytes that came from the file.
template <class T>
int32_t GetRecord(std::string_view path, T& rec, int32_t pos) {
  std::array<u8, kSize<T>> buf{};
  int32_t got = ReadAt(path, pos, buf.data(), int32_t(buf.size()));
  layout::Decode(buf.data(), rec);
  return got;
}

// Reads only the first n bytes of the record (the rest of rec is zero).
template <class T>
int32_t GetRecordPrefix(std::string_view path, T& rec, int32_t pos, size_t n) {
  std::array<u8, kSize<T>> buf{};
  if (n > buf.size()) n = buf.size();
  int32_t got = ReadAt(path, pos, buf.data(), int32_t(n));
  layout::Decode(buf.data(), rec);
  return got;
}

// Overwrites the record in place at pos of an existing file.
template <class T>
bool PutRecord(std::string_view path, const T& rec, int32_t pos) {
  std::array<u8, kSize<T>> buf{};
  layout::Encode(rec, buf.data());
  return WriteAt(path, pos, buf.data(), int32_t(buf.size()));
}

// Writes only the first n bytes of the record.
template <class T>
bool PutRecordPrefix(std::string_view path, const T& rec, int32_t pos, size_t n) {
  std::array<u8, kSize<T>> buf{};
  layout::Encode(rec, buf.data());
  if (n > buf.size()) n = buf.size();
  return WriteAt(path, pos, buf.data(), int32_t(n));
}

// Decodes and encodes records in memory buffers.
template <class T>
T FromBytes(const u8* p) {
  T rec{};
  layout::Decode(p, rec);
  return rec;
}
template <class T>
std::array<u8, kSize<T>> ToBytes(const T& rec) {
  std::array<u8, kSize<T>> buf{};
  layout::Encode(rec, buf.data());
  return buf;
}

}  // namespace zarc

// ---- ZARC_LAYOUT(T, member, ...) ---------------------------------------------------------
// Use inside namespace zarc, after the struct.
#define ZARC_PARENS ()
#define ZARC_EXPAND(...) ZARC_EXPAND4(ZARC_EXPAND4(ZARC_EXPAND4(ZARC_EXPAND4(__VA_ARGS__))))
#define ZARC_EXPAND4(...) ZARC_EXPAND3(ZARC_EXPAND3(ZARC_EXPAND3(ZARC_EXPAND3(__VA_ARGS__))))
#define ZARC_EXPAND3(...) ZARC_EXPAND2(ZARC_EXPAND2(ZARC_EXPAND2(ZARC_EXPAND2(__VA_ARGS__))))
#define ZARC_EXPAND2(...) ZARC_EXPAND1(ZARC_EXPAND1(ZARC_EXPAND1(ZARC_EXPAND1(__VA_ARGS__))))
#define ZARC_EXPAND1(...) __VA_ARGS__
#define ZARC_FOR_EACH(macro, T, ...) \
  __VA_OPT__(ZARC_EXPAND(ZARC_FOR_EACH_HELPER(macro, T, __VA_ARGS__)))
#define ZARC_FOR_EACH_HELPER(macro, T, a1, ...) \
  macro(T, a1) __VA_OPT__(, ZARC_FOR_EACH_AGAIN ZARC_PARENS(macro, T, __VA_ARGS__))
#define ZARC_FOR_EACH_AGAIN() ZARC_FOR_EACH_HELPER
#define ZARC_MEMBER_PTR(T, m) &T::m

#define ZARC_LAYOUT(T, ...)                                                      \
  template <>                                                                    \
  struct layout::Fields<T> {                                                     \
    static constexpr bool declared = true;                                       \
    static constexpr auto list = std::make_tuple(ZARC_FOR_EACH(ZARC_MEMBER_PTR, T, __VA_ARGS__)); \
  }
