// LinkedListMember<T>: the two links of an intrusive, circular, doubly linked list. A list is a
// head (a plain LinkedListMember that is never an item) plus its members; an empty head and a
// member that is in no list both link to themselves.
#pragma once

#include "support/reference_counted.h"

template <class T> class LinkedListMember : public Uncopyable {
public:
    LinkedListMember() : nextLink(this), previousLink(this) {}
    // A member that goes away leaves its list intact.
    ~LinkedListMember() { unlink(); }

    LinkedListMember* next() const { return nextLink; }
    LinkedListMember* previous() const { return previousLink; }
    bool linked() const { return nextLink != this; }

    // Puts this member just before other (at the end of the list, when other is the head).
    void linkBefore(LinkedListMember* other) {
        unlink();
        nextLink = other;
        previousLink = other->previousLink;
        previousLink->nextLink = this;
        other->previousLink = this;
    }

    // Takes this member out of its list; a member in no list stays as it is.
    void unlink() {
        previousLink->nextLink = nextLink;
        nextLink->previousLink = previousLink;
        nextLink = this;
        previousLink = this;
    }

    // The item this member is part of. Only for members, never for a list head.
    T* item() { return static_cast<T*>(this); }

private:
    LinkedListMember* nextLink;
    LinkedListMember* previousLink;
};
