// Two small stores for the max-flow graph: `Block`, an append-only list of items that the caller owns
// (the solver's changed list), and `DBlock`, a pool of fixed-size records with a free list (the solver's
// orphan records). Both allocate in blocks and never move an item once handed out.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/base/fatal_assert.h"

namespace cutout_detail {

// Memory exhaustion is reported through the owner's callback and then thrown: a desktop program must not
// lose the user's session because one cut asked for too much.
[[noreturn]] inline void out_of_memory(void (*error_function)(const char*)) {
    if (error_function) error_function("Not enough memory!");
    throw std::bad_alloc();
}

} // namespace cutout_detail

// Block<Type>: items handed out in runs of consecutive slots. `New` takes room from the last block, then
// from a block already chained after it (left there by `reset`), and only then allocates a new one.
template <class Type> class Block {
public:
    // block_size: items per block (> 0); err_function: called with "Not enough memory!" before
    // std::bad_alloc is thrown, or null.
    explicit Block(int size, void (*err_function)(const char*) = nullptr)
        : block_size(size), error_function(err_function) {
        FATAL_ASSERT(size > 0);
    }
    ~Block() {
        while (first_block) {
            block* next = first_block->next;
            std::free(first_block);
            first_block = next;
        }
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Room for `num` consecutive items (1 <= num <= block_size); their contents are unspecified.
    Type* New(int num = 1) {
        FATAL_ASSERT(num > 0 && num <= block_size);
        if (!last_block || last_block->current + num > last_block->last) {
            if (last_block && last_block->next) {
                last_block = last_block->next;
            } else {
                void* raw = std::malloc(sizeof(block) + sizeof(Type) * static_cast<std::size_t>(block_size));
                if (!raw) cutout_detail::out_of_memory(error_function);
                block* b = static_cast<block*>(raw);
                b->current = b->data();
                b->last = b->current + block_size;
                b->next = nullptr;
                if (last_block) {
                    last_block->next = b;
                } else {
                    first_block = b;
                }
                last_block = b;
            }
        }
        Type* t = last_block->current;
        last_block->current += num;
        return t;
    }

    // Empties the list but keeps every block for reuse.
    void reset() {
        for (block* b = first_block; b; b = b->next) b->current = b->data();
        last_block = first_block;
    }

    // Calls f(item) for every item handed out, in the order they were handed out.
    template <class F> void for_each(F&& f) const {
        for (const block* b = first_block; b; b = b->next) {
            for (const Type* t = b->data(); t < b->current; ++t) f(*t);
            if (b == last_block) break;
        }
    }

private:
    struct block {
        Type* current; // next free item
        Type* last;    // one past the block's last item
        block* next;
        Type* data() { return reinterpret_cast<Type*>(this + 1); }
        const Type* data() const { return reinterpret_cast<const Type*>(this + 1); }
    };
    static_assert(alignof(Type) <= alignof(block), "items must not need more alignment than the header");

    int block_size;
    block* first_block = nullptr;
    block* last_block = nullptr;
    void (*error_function)(const char*);
};

// DBlock<Type>: a pool of records. A new block goes to the front of the chain and its records enter the
// free list in address order; a record given back is pushed at the front of the free list.
template <class Type> class DBlock {
public:
    explicit DBlock(int size, void (*err_function)(const char*) = nullptr)
        : block_size(size), error_function(err_function) {
        FATAL_ASSERT(size > 0);
    }
    ~DBlock() {
        while (first_block) {
            block* next = first_block->next;
            std::free(first_block);
            first_block = next;
        }
    }
    DBlock(const DBlock&) = delete;
    DBlock& operator=(const DBlock&) = delete;

    Type* New() {
        if (!first_free) {
            void* raw =
                std::malloc(sizeof(block) + sizeof(block_item) * static_cast<std::size_t>(block_size));
            if (!raw) cutout_detail::out_of_memory(error_function);
            block* b = static_cast<block*>(raw);
            b->next = first_block;
            first_block = b;
            block_item* items = b->data();
            for (int k = 0; k < block_size - 1; ++k) items[k].next_free = &items[k + 1];
            items[block_size - 1].next_free = nullptr;
            first_free = items;
        }
        block_item* item = first_free;
        first_free = item->next_free;
        return &item->t;
    }

    void Delete(Type* t) {
        block_item* item = reinterpret_cast<block_item*>(t);
        item->next_free = first_free;
        first_free = item;
    }

private:
    union block_item {
        Type t;
        block_item* next_free;
    };
    struct block {
        block* next;
        block_item* data() { return reinterpret_cast<block_item*>(this + 1); }
    };
    static_assert(alignof(block_item) <= alignof(block), "records must not need more alignment");

    int block_size;
    block* first_block = nullptr;
    block_item* first_free = nullptr;
    void (*error_function)(const char*);
};
