#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zavoriz {

// A vector that its copies share until one of them changes it (that one then copies the items
// first): for large lists a controller hands to its views, such as a graph's rows, which a view
// keeps to build from again and the controller keeps to answer with. Only edit(), push_back() and
// clear() write (the first two may copy); every other member reads. A copy may go to another thread like a
// shared_ptr; one object is not written from two threads.
template <typename T> class SharedVector {
public:
    SharedVector() = default;
    SharedVector(std::vector<T> items) : m_items(std::make_shared<std::vector<T>>(std::move(items))) {}
    SharedVector(std::initializer_list<T> items) : SharedVector(std::vector<T>(items)) {}

    const std::vector<T> &items() const { return m_items ? *m_items : none(); }
    operator const std::vector<T> &() const { return items(); }

    auto begin() const { return items().begin(); }
    auto end() const { return items().end(); }
    size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const T &operator[](size_t i) const { return items()[i]; }
    const T &front() const { return items().front(); }
    const T &back() const { return items().back(); }
    const T *data() const { return items().data(); }

    // The items to change, copied first while another copy shares them.
    std::vector<T> &edit()
    {
        if (!m_items)
            m_items = std::make_shared<std::vector<T>>();
        else if (m_items.use_count() > 1)
            m_items = std::make_shared<std::vector<T>>(*m_items);
        return *m_items;
    }
    void push_back(T item) { edit().push_back(std::move(item)); }
    void clear() { m_items.reset(); }

private:
    static const std::vector<T> &none()
    {
        static const std::vector<T> empty;
        return empty;
    }

    std::shared_ptr<std::vector<T>> m_items;
};

} // namespace zavoriz
