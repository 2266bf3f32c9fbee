#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kx::taobao {

// The owning, lockable list every collection of the platform client derives
// from. Items are owned: Delete, Clear and destruction free them; Extract
// hands one back to the caller. Callers that share a list between threads
// hold Lock() around each operation (the list does not lock by itself, so
// a caller can move several items under one lock).
template <class T>
class TWorkThreadList {
public:
    using Item = T;

    TWorkThreadList() = default;
    virtual ~TWorkThreadList() = default;
    TWorkThreadList(const TWorkThreadList&) = delete;
    TWorkThreadList& operator=(const TWorkThreadList&) = delete;

    std::mutex& Lock() const { return FLock; }

    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T* Items(int index) const { return FItems.at(size_t(index)).get(); }
    T* operator[](int index) const { return Items(index); }

    // Takes ownership; returns the item for convenience.
    T* Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return FItems.back().get();
    }
    template <class... Args>
    T* Emplace(Args&&... args)
    {
        return Add(std::make_unique<T>(std::forward<Args>(args)...));
    }

    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item) return int(i);
        return -1;
    }

    // Removes and frees the item at `index`.
    void Delete(int index) { FItems.erase(FItems.begin() + index); }
    // Removes the item at `index` and gives it to the caller.
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> item = std::move(FItems.at(size_t(index)));
        FItems.erase(FItems.begin() + index);
        return item;
    }
    void Clear() { FItems.clear(); }

    // Iteration over the raw item pointers.
    class const_iterator {
    public:
        explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator it) : FIt(it) {}
        T* operator*() const { return FIt->get(); }
        const_iterator& operator++()
        {
            ++FIt;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return FIt != other.FIt; }
        bool operator==(const const_iterator& other) const { return FIt == other.FIt; }

    private:
        typename std::vector<std::unique_ptr<T>>::const_iterator FIt;
    };
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    std::vector<std::unique_ptr<T>> FItems;
    mutable std::mutex FLock;
};

} // namespace kx::taobao
