#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/instance/upgrade/spec/operation.h"

namespace runtime::instance::upgrade::spec {

// The operations of a modify action in list order: read once, never changed,
// and shared by every copy, so that the steps that one entry plans for each
// file of its group hold one list between them.
class Operations {
 public:
  Operations() = default;
  Operations(std::vector<Operation> operations)
      : list_(std::make_shared<const std::vector<Operation>>(std::move(operations))) {}
  Operations(std::initializer_list<Operation> operations) : Operations(std::vector<Operation>(operations)) {}

  std::vector<Operation>::const_iterator begin() const { return list().begin(); }
  std::vector<Operation>::const_iterator end() const { return list().end(); }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const Operation& operator[](std::size_t index) const { return list()[index]; }

 private:
  const std::vector<Operation>& list() const {
    static const std::vector<Operation> kNone;
    return list_ ? *list_ : kNone;
  }

  std::shared_ptr<const std::vector<Operation>> list_;
};

}  // namespace runtime::instance::upgrade::spec
