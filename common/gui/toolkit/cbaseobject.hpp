// SPDX-License-Identifier: GPL-3.0-or-later
// Reference counting of GUI objects. A new object holds one reference, owned by whoever made
// it; `forget` on the last reference deletes it.
#pragma once

#include <cstdint>
#include <utility>

namespace VSTGUI {

class CBaseObject {
public:
  CBaseObject() = default;
  // A copy is a new object with a reference count of its own.
  CBaseObject(const CBaseObject &) {}
  CBaseObject &operator=(const CBaseObject &) { return *this; }
  virtual ~CBaseObject() = default;

  virtual void remember() { ++nbReference; }
  virtual void forget()
  {
    if (--nbReference == 0) delete this;
  }
  virtual int32_t getNbReference() const { return nbReference; }

private:
  int32_t nbReference = 1;
};

// Holds one reference on an object derived from CBaseObject.
template<typename T> class SharedPointer {
public:
  SharedPointer() = default;
  SharedPointer(std::nullptr_t) {}
  // Takes a new reference, unless `remember` is false (then adopts the caller's one).
  SharedPointer(T *ptr, bool remember = true) : ptr(ptr)
  {
    if (ptr && remember) ptr->remember();
  }
  SharedPointer(const SharedPointer &o) : SharedPointer(o.ptr) {}
  template<typename U> SharedPointer(const SharedPointer<U> &o) : SharedPointer(o.get()) {}
  SharedPointer(SharedPointer &&o) noexcept : ptr(o.ptr) { o.ptr = nullptr; }
  ~SharedPointer() { reset(); }

  // Copy and swap: assigning a pointer to itself takes and drops one reference.
  SharedPointer &operator=(const SharedPointer &o) // NOLINT(bugprone-unhandled-self-assignment)
  {
    SharedPointer tmp(o);
    std::swap(ptr, tmp.ptr);
    return *this;
  }
  SharedPointer &operator=(SharedPointer &&o) noexcept
  {
    std::swap(ptr, o.ptr);
    return *this;
  }
  SharedPointer &operator=(T *p)
  {
    SharedPointer tmp(p);
    std::swap(ptr, tmp.ptr);
    return *this;
  }

  void reset()
  {
    if (ptr) {
      T *p = ptr;
      ptr = nullptr;
      p->forget();
    }
  }
  T *get() const { return ptr; }
  T *operator->() const { return ptr; }
  T &operator*() const { return *ptr; }
  operator T *() const { return ptr; }
  explicit operator bool() const { return ptr != nullptr; }

  template<typename U> U *cast() const { return dynamic_cast<U *>(ptr); }

private:
  T *ptr = nullptr;
};

// Creates an object and hands its first reference to the pointer.
template<typename T, typename... Args> SharedPointer<T> makeOwned(Args &&...args)
{
  return SharedPointer<T>(new T(std::forward<Args>(args)...), false);
}

} // namespace VSTGUI
