#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The distinct windows of eight consecutive sample colours of the current
// picture, each with the carrier phase the statistics decode it at.
//
// A hash table of bucket nodes (a power of two of them): an empty bucket has
// no next node; otherwise the bucket node holds the bucket's first element
// and the nodes of the bucket form a ring back to it. Iteration visits the
// buckets in ascending index and each bucket from its bucket node along the
// ring, which is the order the statistics rely on.
class PatternSet {
public:
    struct Element {
        std::uint32_t key; // eight colour nibbles, the newest in bits 31 to 28
        int phase;         // 0 to 3
        bool operator==(const Element&) const = default;
    };

    class Iterator {
    public:
        const Element& operator*() const { return set->nodes[node].element; }
        const Element* operator->() const { return &set->nodes[node].element; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return node == other.node; }

    private:
        friend class PatternSet;
        Iterator(const PatternSet* set, int bucket, int node)
            : set(set), bucket(bucket), node(node) {}
        const PatternSet* set;
        int bucket; // the bucket whose ring we walk
        int node;   // index into set->nodes; -1 at the end
    };

    PatternSet() { clear(); }

    // Adds the element unless an equal one (same key and phase) is held.
    void insert(Element element);
    void insert(std::uint32_t key, int phase) { insert(Element{key, phase}); }
    // Back to one empty bucket and no elements.
    void clear();

    int count() const { return elementCount; }
    // The elements in the order they were first inserted, for whoever takes in only the
    // elements added since it last looked.
    const std::vector<Element>& added() const { return insertionOrder; }
    // Counts the clears: a changed number means the elements seen before may be gone.
    int generation() const { return clears; }
    int bucketCount() const { return buckets; }
    bool contains(Element element) const;

    Iterator begin() const;
    Iterator end() const { return Iterator(this, buckets, -1); }

private:
    static constexpr int none = -1;
    struct Node {
        Element element;
        int next; // none: empty bucket (bucket nodes only)
    };
    void insertNew(Element element); // no growth check
    void grow();
    int firstFilled(int bucket) const;

    // nodes[0 .. buckets - 1] are the bucket nodes; the rest hold the further
    // elements of the rings.
    std::vector<Node> nodes;
    int buckets = 0;
    int elementCount = 0;
    std::vector<Element> insertionOrder;
    int clears = 0;
};
