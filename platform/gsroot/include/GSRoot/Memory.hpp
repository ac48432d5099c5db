// The host's memory manager (BM): handles and pointers that know their size.
// A handle is a pointer to a master pointer; the block behind it may move on
// reallocation, the handle itself does not. Allocation failure is a null result,
// never an exception. Size arguments below zero fail like an exhausted memory.
#pragma once
#include "GSRoot/Definitions.hpp"

using GSConstHandle = const char* const*;

constexpr Int32 ALLOCATE_CLEAR = 2;  // flag: the new bytes are zero-filled

// A new handle of size bytes (0 allowed), zero-filled with ALLOCATE_CLEAR; null on failure.
GSHandle BMAllocateHandle(GSSize size, Int32 flags, Int32 reserved);
// Byte size of the handle's block; 0 for null.
GSSize BMGetHandleSize(GSConstHandle handle);
// Resizes in place of the handle (same handle returned) keeping the common bytes;
// with ALLOCATE_CLEAR the added bytes are zero-filled. Null on failure, and the
// handle keeps its old block and size.
GSHandle BMReallocHandle(GSHandle handle, GSSize newSize, Int32 flags, Int32 reserved);
// Frees the handle and sets the caller's variable to null; null is ignored.
void BMKillHandle(GSHandle* handle);
// Frees a handle the caller keeps no variable for.
void BMhKill(GSHandle handle);

GSPtr BMAllocatePtr(GSSize size, Int32 flags, Int32 reserved);
GSSize BMGetPtrSize(GSConstPtr ptr);
void BMKillPtr(GSPtr* ptr);

// Handles and pointers currently allocated (for leak checks in tests).
Int32 BMLiveBlockCount();
// The stand-in host's own storage lent to add-ons to read (the array data its
// parameter leases share): from now on the handle is left out of BMLiveBlockCount,
// which counts what callers are to give back. It is freed as any handle.
void BMKeepOutOfLiveCount(GSHandle handle);
// Test hook: the n-th allocation or reallocation from now (1 = the next one)
// fails as when memory is exhausted; 0 switches failing off.
void BMFailAfter(Int32 n);
// Allocations and reallocations asked for so far, failed ones included: a fault
// sweep counts a command's allocations with it before failing each in turn.
UInt64 BMAllocationCount();
