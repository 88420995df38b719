#include "models/json_value.h"

#include "models/json_scratch.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <simdjson.h>
#include <thread>
#include <vector>

namespace JsonRead {

namespace dom = simdjson::dom;

// ---------------------------------------------------------------------------------------
// Elements. A Value holds a simdjson element, and a list's iterator its position, as they
// are: both are a pair of plain fields, copied as bytes.

namespace {

template<class T>
constexpr bool fitsANode = sizeof(T) <= sizeof(detail::Node) && alignof(T) <= alignof(detail::Node)
                           && std::is_trivially_copyable_v<T>;
static_assert(fitsANode<dom::element> && fitsANode<dom::array::iterator>);

template<class T>
T from(const detail::Node &node) noexcept
{
    T t;
    std::memcpy(static_cast<void *>(&t), node.bytes, sizeof t);
    return t;
}

template<class T>
detail::Node nodeOf(const T &t) noexcept
{
    detail::Node node;
    std::memcpy(node.bytes, static_cast<const void *>(&t), sizeof t);
    return node;
}

Value::Kind kindOf(dom::element e) noexcept
{
    using T = dom::element_type;
    switch (e.type()) {
    case T::ARRAY: return Value::Kind::Array;
    case T::OBJECT: return Value::Kind::Object;
    case T::INT64: return Value::Kind::Int;
    case T::UINT64: return Value::Kind::UInt;
    case T::DOUBLE: return Value::Kind::Real;
    case T::STRING: return Value::Kind::Text;
    case T::BOOL: return Value::Kind::Bool;
    default: return Value::Kind::Null;
    }
}

// A list's or an object's size: simdjson's count stops at 0xFFFFFF, above which it counts.
template<class Container>
std::size_t sizeOf(const Container &c) noexcept
{
    const std::size_t count = c.size();
    if (count < 0xFFFFFF)
        return count;
    std::size_t n = 0;
    for (auto it = c.begin(), end = c.end(); it != end; ++it)
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Keys. A reader asks an object for every key it knows, and most records have only some of
// them, in an order of the server's choosing: a question answered by walking the object's
// keys costs as many comparisons as it has keys, and most are asked of a key that is not
// there. So the first question of an object walks its keys once into a hash table, and each
// question then costs a probe or two, whatever the order and whether the key is there or
// not. Only the last few objects asked keep theirs: enough for a record and the records
// nested in it; a copy of a Value finds its object's index among them, so that no object is
// indexed twice while it is kept. Off the thread that parsed the Document, nothing is kept:
// each question walks the object.

namespace {

static_assert(fitsANode<dom::object::iterator>);

using detail::KeyIndex;

// The object's keys into index, under a new stamp.
void take(KeyIndex &index, const dom::object &object, std::uint64_t stamp)
{
    index.stamp = 0; // until it is whole
    index.fields.clear();
    for (const dom::key_value_pair field : object)
        index.fields.push_back({field.key.data(), std::uint32_t(field.key.size()), kindOf(field.value), nodeOf(field.value)});
    const std::size_t count = index.fields.size();
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    index.table.assign(size, 0);
    index.mask = std::uint32_t(size - 1);
    std::uint64_t *entries = index.table.data();
    for (std::uint32_t f = 0; f < count; ++f) {
        const KeyIndex::Field &field = index.fields[f];
        const std::uint32_t hash = detail::keyHash(field.key, field.size);
        for (std::uint32_t i = hash & index.mask;; i = (i + 1) & index.mask) {
            std::uint64_t &e = entries[i];
            if (e && std::uint32_t(e >> 32) == hash) {
                const KeyIndex::Field &other = index.fields[std::uint32_t(e) - 1];
                if (other.size == field.size && detail::sameBytes(other.key, field.key, field.size)) {
                    e = (std::uint64_t(hash) << 32) | (f + 1); // a key written twice: the later one stands
                    break;
                }
            }
            if (!e) {
                e = (std::uint64_t(hash) << 32) | (f + 1);
                break;
            }
        }
    }
    index.first = nodeOf(object.begin());
    index.stamp = stamp;
}

} // namespace

namespace detail {

// The last few objects' indexes.
struct KeyIndexes
{
    static constexpr std::uint32_t kept = 8;
    KeyIndex indexes[kept];
    std::uint32_t next = 0;
    std::uint64_t stamps = 0;
};

} // namespace detail

using detail::KeyIndexes;

struct Value::Reading
{
    std::thread::id reader = std::this_thread::get_id();
    mutable std::unique_ptr<detail::ReadScratch> scratch;
    mutable std::unique_ptr<KeyIndexes> keys;

    Value value(dom::element e) const noexcept
    {
        Value v;
        v._node = nodeOf(e);
        v._reading = this;
        v._kind = kindOf(e);
        return v;
    }

    bool onItsThread() const noexcept { return reader == std::this_thread::get_id(); }

    // The object's index: the one kept, or a new one. None off the parsing thread, or
    // without the memory for it.
    const KeyIndex *indexOf(const dom::object &object) const noexcept
    {
        if (!onItsThread())
            return nullptr;
        try {
            if (!keys)
                keys = std::make_unique<KeyIndexes>();
            const auto first = object.begin();
            for (KeyIndex &index : keys->indexes)
                if (index.stamp && from<dom::object::iterator>(index.first) == first)
                    return &index;
            KeyIndex &index = keys->indexes[keys->next++ % KeyIndexes::kept];
            take(index, object, ++keys->stamps);
            return &index;
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
};

bool Value::boolean() const noexcept
{
    if (_json)
        return _json->get<bool>();
    bool b = false;
    return from<dom::element>(_node).get_bool().get(b) == simdjson::SUCCESS && b;
}

qint64 Value::int64() const noexcept
{
    if (_json)
        return _json->get<qint64>();
    std::int64_t n = 0;
    return from<dom::element>(_node).get_int64().get(n) == simdjson::SUCCESS ? qint64(n) : 0;
}

std::uint64_t Value::uint64() const noexcept
{
    if (_json)
        return _json->get<std::uint64_t>();
    std::uint64_t n = 0;
    return from<dom::element>(_node).get_uint64().get(n) == simdjson::SUCCESS ? n : 0;
}

double Value::number() const noexcept
{
    if (_json)
        return _json->get<double>();
    double d = 0; // an integer too, as a real
    return from<dom::element>(_node).get_double().get(d) == simdjson::SUCCESS ? d : 0;
}

std::string_view Value::text() const noexcept
{
    if (_json)
        return _json->get_ref<const std::string &>();
    std::string_view s;
    return from<dom::element>(_node).get_string().get(s) == simdjson::SUCCESS ? s : std::string_view();
}

detail::ReadScratch *Value::scratch() const noexcept
{
    if (!_reading || !_reading->onItsThread())
        return nullptr;
    if (!_reading->scratch)
        _reading->scratch.reset(new (std::nothrow) detail::ReadScratch);
    return _reading->scratch.get();
}

bool Value::findJson(Key key, Value &out) const
{
    const auto it = _json->find(key.view());
    if (it == _json->end())
        return false;
    out = Value(*it);
    return true;
}

bool Value::findFirst(Key key, Value &out) const
{
    if (_json)
        return _json->is_object() && findJson(key, out);
    if (_kind != Kind::Object)
        return false;
    const dom::object object = from<dom::element>(_node).get_object().value_unsafe();
    if (const KeyIndex *index = _reading->indexOf(object)) {
        _keys = index;
        _stamp = index->stamp;
        return index->find(key, *this, out);
    }
    bool found = false;
    for (const dom::key_value_pair field : object) // the last match stands
        if (field.key == key.view()) {
            out = _reading->value(field.value);
            found = true;
        }
    return found;
}

std::size_t Value::size() const noexcept
{
    if (_json)
        return _json->size();
    const dom::element e = from<dom::element>(_node);
    if (_kind == Kind::Array)
        return sizeOf(e.get_array().value_unsafe());
    if (_kind == Kind::Object)
        return sizeOf(e.get_object().value_unsafe());
    return 1;
}

// ---------------------------------------------------------------------------------------
// Lists.

Value::Iterator Value::begin() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array())
            it._json = _json->get_ref<const Json::array_t &>().data();
    } else if (_kind == Kind::Array) {
        it._at = nodeOf(from<dom::element>(_node).get_array().value_unsafe().begin());
        it._reading = _reading;
    }
    return it;
}

Value::Iterator Value::end() const noexcept
{
    Iterator it;
    if (_json) {
        if (_json->is_array()) {
            const auto &list = _json->get_ref<const Json::array_t &>();
            it._json = list.data() + list.size();
        }
    } else if (_kind == Kind::Array) {
        it._at = nodeOf(from<dom::element>(_node).get_array().value_unsafe().end());
        it._reading = _reading;
    }
    return it;
}

Value Value::Iterator::operator*() const noexcept
{
    if (!_reading)
        return Value(*_json);
    return _reading->value(*from<dom::array::iterator>(_at));
}

Value::Iterator &Value::Iterator::operator++() noexcept
{
    if (!_reading) {
        ++_json;
    } else {
        auto at = from<dom::array::iterator>(_at);
        _at = nodeOf(++at);
    }
    return *this;
}

bool Value::Iterator::operator==(const Iterator &o) const noexcept
{
    if (!_reading || !o._reading)
        return _reading == o._reading && _json == o._json;
    return from<dom::array::iterator>(_at) == from<dom::array::iterator>(o._at);
}

// ---------------------------------------------------------------------------------------
// Documents.

namespace {

// Above this size a reply gets a parser of its own, whose memory goes with it.
constexpr std::size_t keptParserBytes = 16 * 1024 * 1024;

// One parser, with its buffers and its document, is kept for the next reply: a fresh one
// costs more in fresh memory than the parse itself. A reply that finds it busy (a read
// under way on another thread) takes a parser of its own.
struct SharedParser
{
    std::atomic<bool> busy = false;
    dom::parser parser;
    bool ready = false;
};

SharedParser &sharedParser()
{
    static SharedParser shared;
    return shared;
}

} // namespace

struct Document::Parsed
{
    bool shared = false; // holds the shared parser until destroyed
    std::unique_ptr<dom::parser> own;
    dom::parser *parser = nullptr;
    dom::element root;

    Parsed() = default;
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;
    ~Parsed()
    {
        if (shared)
            sharedParser().busy.store(false, std::memory_order_release);
    }
};

Document::Document(std::unique_ptr<Parsed> parsed) : _parsed(std::move(parsed)), _reading(std::make_unique<Value::Reading>()) {}

Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Value Document::root() const noexcept { return _reading->value(_parsed->root); }

std::optional<Document> Document::tryParse(const char *data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    auto parsed = std::make_unique<Parsed>();
    auto &shared = sharedParser();
    if (size <= keptParserBytes && !shared.busy.exchange(true, std::memory_order_acquire))
        parsed->shared = true;
    if (parsed->shared) {
        if (!shared.ready) {
            if (shared.parser.allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
                return std::nullopt;
            shared.ready = true;
        }
        parsed->parser = &shared.parser;
    } else {
        parsed->own = std::make_unique<dom::parser>();
        if (parsed->own->allocate(std::max<std::size_t>(size, 1 << 16), maxDepth) != simdjson::SUCCESS)
            return std::nullopt;
        parsed->parser = parsed->own.get();
    }
    if (parsed->parser->parse(data, size, true).get(parsed->root) != simdjson::SUCCESS)
        return std::nullopt;
    return Document(std::move(parsed));
}

} // namespace JsonRead
