/*
 * Keeps distinct key-and-phase pairs in a hash table whose collisions form rings of indices inside
 * one vector. insert doubles the table once elements equal buckets, then insertNew drops a
 * duplicate or links the element at the end of its ring. Growth renumbers the nodes, so an
 * iterator must not be used across it.
 */
#include "model/pattern_set.h"

PatternSet::Iterator& PatternSet::Iterator::operator++() {
    int next = set->nodes[node].next;
    // The last node of a ring points back to its bucket node.
    if (next != bucket) {
        node = next;
        return *this;
    }
    bucket = set->firstFilled(bucket + 1);
    node = bucket < set->buckets ? bucket : none;
    return *this;
}

int PatternSet::firstFilled(int bucket) const {
    while (bucket < buckets && nodes[bucket].next == none)
        ++bucket;
    return bucket;
}

PatternSet::Iterator PatternSet::begin() const {
    int bucket = firstFilled(0);
    return Iterator(this, bucket, bucket < buckets ? bucket : none);
}

void PatternSet::clear() {
    std::vector<Node> fresh(1, Node{{0, 0}, none});
    nodes.swap(fresh);
    buckets = 1;
    elementCount = 0;
    insertionOrder.clear();
    ++clears;
}

bool PatternSet::contains(Element element) const {
    int bucket = static_cast<int>(element.key & static_cast<std::uint32_t>(buckets - 1));
    if (nodes[bucket].next == none)
        return false;
    int node = bucket;
    do {
        if (nodes[node].element == element)
            return true;
        node = nodes[node].next;
    } while (node != bucket);
    return false;
}

void PatternSet::insert(Element element) {
    // This comes before the duplicate check, so a repeat can also double the table: one element
    // inserted twice leaves two buckets.
    if (elementCount == buckets)
        grow();
    int before = elementCount;
    insertNew(element);
    if (elementCount != before)
        insertionOrder.push_back(element);
}

void PatternSet::insertNew(Element element) {
    int bucket = static_cast<int>(element.key & static_cast<std::uint32_t>(buckets - 1));
    if (nodes[bucket].next == none) {
        nodes[bucket] = Node{element, bucket};
        ++elementCount;
        return;
    }
    int node = bucket;
    int last;
    do {
        if (nodes[node].element == element)
            return;
        last = node;
        node = nodes[node].next;
    } while (node != bucket);
    int added = static_cast<int>(nodes.size());
    nodes.push_back(Node{element, bucket});
    nodes[last].next = added;
    ++elementCount;
}

void PatternSet::grow() {
    std::vector<Element> elements;
    elements.reserve(static_cast<std::size_t>(elementCount));
    for (const Element& element : *this)
        elements.push_back(element);
    int doubled = buckets * 2;
    std::vector<Node> fresh(static_cast<std::size_t>(doubled), Node{{0, 0}, none});
    // At most doubled elements arrive before the next growth, so twice that many nodes never
    // reallocate.
    fresh.reserve(static_cast<std::size_t>(doubled) * 2);
    nodes.swap(fresh);
    buckets = doubled;
    elementCount = 0;
    // insertNew leaves insertionOrder alone, so nothing is listed twice. Elements sharing a new
    // bucket shared an old one, so their ring order survives.
    for (const Element& element : elements)
        insertNew(element);
}
