#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Column storage for millions of rows. Internal to the dataset layer.
namespace platform::detail {

// A block of bytes that grows by doubling. From 256 KB up it is a mapping of its own, grown by
// the kernel without a copy: a column never holds its old and its new block at once, and the
// pages go back to the system as soon as the block is freed.
class ByteBlock {
public:
    ByteBlock() = default;
    ByteBlock(const ByteBlock& other);
    ByteBlock(ByteBlock&& other) noexcept { swap(other); }
    ByteBlock& operator=(ByteBlock other) noexcept
    {
        swap(other);
        return *this;
    }
    ~ByteBlock() { release(); }
    void swap(ByteBlock& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_used, other.m_used);
    }
    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    // Room for at least `bytes`; the first used() bytes are kept.
    void reserve(std::size_t bytes);
    // Room for one more item of `size` bytes after the used ones (doubling).
    void grow(std::size_t size)
    {
        if (m_used + size > m_capacity)
            reserve(m_capacity ? 2 * m_capacity : 64);
    }
    std::size_t used() const { return m_used; }
    void setUsed(std::size_t bytes) { m_used = bytes; }
    void release();

private:
    char* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};

// A growable array of plain values (doubles, flags) on a ByteBlock.
template <typename T>
class PlainArray {
    static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
    std::size_t size() const { return m_block.used() / sizeof(T); }
    bool empty() const { return m_block.used() == 0; }
    const T* data() const { return reinterpret_cast<const T*>(m_block.data()); }
    T* data() { return reinterpret_cast<T*>(m_block.data()); }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& operator[](std::size_t i) { return data()[i]; }
    void push_back(T v)
    {
        m_block.grow(sizeof(T));
        std::memcpy(m_block.data() + m_block.used(), &v, sizeof(T));
        m_block.setUsed(m_block.used() + sizeof(T));
    }
    void reserve(std::size_t n) { m_block.reserve(n * sizeof(T)); }
    void assign(std::size_t n, T v)
    {
        clear();
        reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            data()[i] = v;
        m_block.setUsed(n * sizeof(T));
    }
    void clear() { m_block.release(); }
    std::size_t bytes() const { return m_block.capacity(); }
    void swap(PlainArray& other) noexcept { m_block.swap(other.m_block); }

private:
    ByteBlock m_block;
};

// Whole numbers in the narrowest width (1, 2, 4 or 8 bytes) that holds every value stored so
// far; a value that does not fit widens the whole array once. Signed for numbers, unsigned
// for codes.
template <bool Signed>
class PackedInts {
public:
    using Value = std::conditional_t<Signed, std::int64_t, std::uint64_t>;
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int width() const { return m_width; }
    Value operator[](std::size_t i) const
    {
        switch (m_width) {
        case 1: return static_cast<const T1*>(raw())[i];
        case 2: return static_cast<const T2*>(raw())[i];
        case 4: return static_cast<const T4*>(raw())[i];
        default: return static_cast<const T8*>(raw())[i];
        }
    }
    void push_back(Value v)
    {
        const int w = widthOf(v);
        if (w > m_width)
            widen(w);
        m_block.grow(static_cast<std::size_t>(m_width));
        put(m_size++, v);
        m_block.setUsed(m_size * static_cast<std::size_t>(m_width));
    }
    void set(std::size_t i, Value v)
    {
        const int w = widthOf(v);
        if (w > m_width)
            widen(w);
        put(i, v);
    }
    void reserve(std::size_t n) { m_block.reserve(n * static_cast<std::size_t>(m_width)); }
    // At least `width` bytes per value from now on.
    void widenTo(int width)
    {
        if (width > m_width)
            widen(width);
    }
    void clear()
    {
        m_block.release();
        m_size = 0;
        m_width = 1;
    }
    std::size_t bytes() const { return m_block.capacity(); }
    void swap(PackedInts& other) noexcept
    {
        m_block.swap(other.m_block);
        std::swap(m_size, other.m_size);
        std::swap(m_width, other.m_width);
    }
    // Calls f(p) with the values as a typed pointer (std::int8_t*, ... or std::uint64_t*): the
    // tight loops' way in.
    template <typename F>
    decltype(auto) visit(F&& f) const
    {
        switch (m_width) {
        case 1: return f(static_cast<const T1*>(raw()));
        case 2: return f(static_cast<const T2*>(raw()));
        case 4: return f(static_cast<const T4*>(raw()));
        default: return f(static_cast<const T8*>(raw()));
        }
    }

    static int widthOf(Value v)
    {
        if constexpr (Signed) {
            if (v >= INT8_MIN && v <= INT8_MAX)
                return 1;
            if (v >= INT16_MIN && v <= INT16_MAX)
                return 2;
            if (v >= INT32_MIN && v <= INT32_MAX)
                return 4;
        } else {
            if (v <= UINT8_MAX)
                return 1;
            if (v <= UINT16_MAX)
                return 2;
            if (v <= UINT32_MAX)
                return 4;
        }
        return 8;
    }

private:
    using T1 = std::conditional_t<Signed, std::int8_t, std::uint8_t>;
    using T2 = std::conditional_t<Signed, std::int16_t, std::uint16_t>;
    using T4 = std::conditional_t<Signed, std::int32_t, std::uint32_t>;
    using T8 = std::conditional_t<Signed, std::int64_t, std::uint64_t>;
    const void* raw() const { return m_block.data(); }
    void put(std::size_t i, Value v)
    {
        char* p = m_block.data();
        switch (m_width) {
        case 1: reinterpret_cast<T1*>(p)[i] = static_cast<T1>(v); break;
        case 2: reinterpret_cast<T2*>(p)[i] = static_cast<T2>(v); break;
        case 4: reinterpret_cast<T4*>(p)[i] = static_cast<T4>(v); break;
        default: reinterpret_cast<T8*>(p)[i] = static_cast<T8>(v); break;
        }
    }
    void widen(int width)
    {
        PackedInts wide;
        wide.m_width = width;
        wide.m_block.reserve(std::max<std::size_t>(m_block.capacity() / static_cast<std::size_t>(m_width), 8) *
                             static_cast<std::size_t>(width));
        for (std::size_t i = 0; i < m_size; ++i)
            wide.put(i, (*this)[i]);
        wide.m_size = m_size;
        wide.m_block.setUsed(m_size * static_cast<std::size_t>(width));
        swap(wide);
    }
    ByteBlock m_block;
    std::size_t m_size = 0;
    int m_width = 1;
};

} // namespace platform::detail
