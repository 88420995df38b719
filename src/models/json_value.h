#pragma once

// The values the reading rules read (json_read.h): an element of a reply parsed by simdjson
// (Document), read through simdjson's DOM API, or a nlohmann value, which converts to a Value
// by itself. This is the walk over elements and the look-up of keys; what a key must hold is
// the rules' business. simdjson's header stays in json_value.cpp: it is large, and every
// reader includes this one.

#include <QByteArray>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace JsonRead {

using Json = nlohmann::json;

class Document;

namespace detail {

// What the reading of one Document learns as it goes (json_scratch.h).
struct ReadScratch;
// The keys of one object, by hash (json_value.cpp).
struct KeyIndex;

// A key's hash, from its length and its first and last eight bytes: cheap for the keys of a
// record, which are short, and good enough to tell them apart in a table. The same at compile
// time and at run time, and it reads no byte outside the key.
constexpr std::uint64_t leWord(const char *p, std::size_t n) noexcept // n <= 8 bytes, little-endian
{
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little && n >= 4) {
        std::uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return std::uint64_t(lo) | (std::uint64_t(hi) << (8 * (n - 4))); // the same bytes twice, or-ed
    }
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i)
        w |= std::uint64_t(std::uint8_t(p[i])) << (8 * i);
    return w;
}

constexpr std::uint32_t keyHash(const char *p, std::size_t n) noexcept
{
    const std::uint64_t head = leWord(p, n < 8 ? n : 8);
    const std::uint64_t tail = n > 8 ? leWord(p + n - 8, 8) : 0;
    std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return std::uint32_t(h >> 32);
}

// Whether n bytes at a and at b are the same, reading none past either.
inline bool sameBytes(const char *a, const char *b, std::size_t n) noexcept
{
    const auto differ = [](const char *x, const char *y, auto word) {
        decltype(word) u, v;
        std::memcpy(&u, x, sizeof u);
        std::memcpy(&v, y, sizeof v);
        return u ^ v;
    };
    if (n >= 8 && n <= 16)
        return (differ(a, b, std::uint64_t()) | differ(a + n - 8, b + n - 8, std::uint64_t())) == 0;
    if (n >= 4 && n < 8)
        return (differ(a, b, std::uint32_t()) | differ(a + n - 4, b + n - 4, std::uint32_t())) == 0;
    return std::memcmp(a, b, n) == 0;
}

// Room for a simdjson element or a position in one of its lists, held by value.
struct Node
{
    alignas(8) unsigned char bytes[16] = {};
};

} // namespace detail

// A key that a reader asks for. Readers name their keys with literals, whose length and hash
// the compiler works out; a key held in a variable works them out when it is used.
class Key
{
public:
    template<std::size_t N>
    consteval Key(const char (&name)[N]) noexcept // NOLINT: converts on purpose
        : _name(name)
        , _size(std::uint32_t(lengthOf(name)))
        , _hash(detail::keyHash(name, lengthOf(name)))
    {
    }
    template<class P>
        requires std::is_same_v<P, const char *> || std::is_same_v<P, char *>
    Key(P name) noexcept // NOLINT: converts on purpose
        : _name(name)
        , _size(std::uint32_t(std::strlen(name)))
        , _hash(detail::keyHash(name, _size))
    {
    }

    const char *name() const noexcept { return _name; }
    std::uint32_t size() const noexcept { return _size; }
    std::uint32_t hash() const noexcept { return _hash; }
    std::string_view view() const noexcept { return {_name, _size}; }

private:
    template<std::size_t N>
    static consteval std::size_t lengthOf(const char (&name)[N])
    {
        std::size_t n = 0;
        while (n < N && name[n])
            ++n;
        return n;
    }
    const char *_name;
    std::uint32_t _size;
    std::uint32_t _hash;
};

// One JSON value to read. Cheap to copy; it points into the Document or the nlohmann value
// it came from, which must outlive it. Copies may go to other threads; one Value object is
// read by one thread at a time (it remembers where its object's keys were indexed).
class Value
{
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Real, Text, Array, Object };

    Value(const Json &json) noexcept : _json(&json), _kind(jsonKind(json)) {} // NOLINT: converts on purpose
    // A copy starts afresh: the index its original found belongs to the original's thread.
    Value(const Value &o) noexcept : _json(o._json), _node(o._node), _reading(o._reading), _kind(o._kind) {}
    Value &operator=(const Value &o) noexcept
    {
        _json = o._json;
        _node = o._node;
        _reading = o._reading;
        _kind = o._kind;
        _keys = nullptr;
        return *this;
    }

    Kind kind() const noexcept { return _kind; }
    bool isNull() const noexcept { return _kind == Kind::Null; }
    bool isObject() const noexcept { return _kind == Kind::Object; }
    bool isArray() const noexcept { return _kind == Kind::Array; }
    bool isText() const noexcept { return _kind == Kind::Text; }
    bool isNumber() const noexcept { return _kind == Kind::Int || _kind == Kind::UInt || _kind == Kind::Real; }

    // The scalar itself; the kind must be the one asked for.
    bool boolean() const noexcept;
    qint64 int64() const noexcept;
    std::uint64_t uint64() const noexcept;
    double number() const noexcept; // any number kind, as a real
    std::string_view text() const noexcept;

    // An object's key: absent gives none (a present null gives a null Value). A key written
    // twice in one object reads as its last value, as nlohmann keeps it.
    std::optional<Value> find(Key key) const
    {
        Value out = *this;
        if (find(key, out))
            return out;
        return std::nullopt;
    }
    // The same into out; false when absent.
    inline bool find(Key key, Value &out) const;

    // A list's elements, in order.
    class Iterator;
    Iterator begin() const noexcept;
    Iterator end() const noexcept;
    std::size_t size() const noexcept;

    // The nlohmann value behind this one, if it is one.
    const Json *json() const noexcept { return _json; }
    // What the reading of this value's Document has learnt so far, for the thread that parsed
    // it; none on any other thread, and for a nlohmann value.
    detail::ReadScratch *scratch() const noexcept;

private:
    friend class Document;
    friend class Iterator;
    // One Document's reading: the thread that parsed it, and what that thread keeps.
    struct Reading;
    Value() noexcept = default;
    static Kind jsonKind(const Json &json) noexcept
    {
        switch (json.type()) {
        case Json::value_t::boolean: return Kind::Bool;
        case Json::value_t::number_integer: return Kind::Int;
        case Json::value_t::number_unsigned: return Kind::UInt;
        case Json::value_t::number_float: return Kind::Real;
        case Json::value_t::string: return Kind::Text;
        case Json::value_t::array: return Kind::Array;
        case Json::value_t::object: return Kind::Object;
        default: return Kind::Null;
        }
    }
    friend struct detail::KeyIndex;
    // The questions that the index of this object's keys does not answer: nlohmann values,
    // what is no object, the first question of an object, any question off the parsing thread.
    bool findFirst(Key key, Value &out) const;
    bool findJson(Key key, Value &out) const;

    const Json *_json = nullptr;
    detail::Node _node; // the simdjson element
    const Reading *_reading = nullptr;
    Kind _kind = Kind::Null;
    // Objects: the index of this object's keys, as it was when this object took it on this
    // thread; it is this object's while it has the same stamp.
    mutable const detail::KeyIndex *_keys = nullptr;
    mutable std::uint64_t _stamp = 0;
};

namespace detail {

// The keys of one object, as a hash table (built in json_value.cpp).
struct KeyIndex
{
    struct Field
    {
        const char *key; // in the Document
        std::uint32_t size;
        Value::Kind kind;
        Node value; // the simdjson element
    };
    std::uint64_t stamp = 0; // a new one for each object taken; 0: none
    Node first; // the object's first key: names the object
    std::vector<Field> fields;
    std::vector<std::uint64_t> table; // a key's hash above, its field + 1 below; 0 is empty
    std::uint32_t mask = 0;

    bool find(Key key, const Value &object, Value &out) const noexcept
    {
        const std::uint32_t hash = key.hash();
        const std::uint64_t *entries = table.data();
        for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint64_t e = entries[i];
            if (!e)
                return false;
            if (std::uint32_t(e >> 32) != hash)
                continue;
            const Field &f = fields[std::uint32_t(e) - 1];
            if (f.size == key.size() && sameBytes(f.key, key.name(), f.size)) {
                out._json = nullptr;
                out._node = f.value;
                out._reading = object._reading;
                out._kind = f.kind;
                out._keys = nullptr;
                return true;
            }
        }
    }
};

} // namespace detail

inline bool Value::find(Key key, Value &out) const
{
    if (const detail::KeyIndex *index = _keys; index && index->stamp == _stamp)
        return index->find(key, *this, out);
    return findFirst(key, out);
}

class Value::Iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    Value operator*() const noexcept;
    Iterator &operator++() noexcept;
    bool operator==(const Iterator &o) const noexcept;
    bool operator!=(const Iterator &o) const noexcept { return !(*this == o); }

private:
    friend class Value;
    const Json *_json = nullptr; // nlohmann lists: the element (their elements lie in a row)
    detail::Node _at; // simdjson lists: the position in the list
    const Reading *_reading = nullptr; // none for nlohmann lists and for what is no list
};

// Nests deeper than this are refused, by both parsers.
constexpr int maxDepth = 512;

// A reply parsed by simdjson: it owns what its Values point into.
class Document
{
public:
    // Parses UTF-8 JSON text (a leading byte order mark is skipped). None when simdjson
    // refuses it: not JSON, invalid UTF-8, nested deeper than the reading rules allow, or a
    // number out of its range. The nlohmann reading (parse) gives the failure text then.
    static std::optional<Document> tryParse(const char *data, std::size_t size);
    static std::optional<Document> tryParse(const QByteArray &utf8) { return tryParse(utf8.constData(), std::size_t(utf8.size())); }

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    Value root() const noexcept;

private:
    struct Parsed;
    explicit Document(std::unique_ptr<Parsed> parsed);
    std::unique_ptr<Parsed> _parsed;
    std::unique_ptr<Value::Reading> _reading;
};

} // namespace JsonRead
