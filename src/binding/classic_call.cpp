#include "binding/classic_call.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velotrix {

namespace {

unsigned type_code(ValueType type) {
  switch (type) {
    case ValueType::kChar:
      return classic::kTypeChar;
    case ValueType::kBytes:
      return classic::kTypeBytes;
    case ValueType::kInteger:
      return classic::kTypeInteger;
  }
  return classic::kTypeChar;
}

FailureKind kind_of(int code) {
  switch (code) {
    case classic::kFailure:
      return FailureKind::kRejected;
    case classic::kException:
      return FailureKind::kAbapException;
    case classic::kSystemException:
      return FailureKind::kSystemException;
    default:
      return FailureKind::kOtherCode;
  }
}

// A name's length as the library reads the name: up to its NUL.
unsigned name_length(const std::string& name) {
  return static_cast<unsigned>(std::strlen(name.c_str()));
}

unsigned row_length_of(const CallTable& table) {
  return static_cast<unsigned>(table.row_length());
}

// One table parameter of the call: the sensor's table, the library's
// internal table and the row type it travels with.
struct TableSlot {
  CallTable* source = nullptr;
  classic::Table table = nullptr;
  classic::TypeHandle type = 0;
};

// The call's internal tables. delete_all() deletes them in order and names
// the first the library could not delete; a call that ends before that
// deletes what it created quietly, so that no table outlives its call. A
// table the library would not delete is still the library's: its handle
// goes to `undeleted`.
class CallTables {
 public:
  CallTables(const classic::Functions& functions, std::vector<classic::Table>* undeleted)
      : f_(functions), undeleted_(undeleted) {}
  ~CallTables() {
    for (TableSlot& slot : slots_) {
      if (slot.table != nullptr) remove(&slot);
    }
  }
  CallTables(const CallTables&) = delete;
  CallTables& operator=(const CallTables&) = delete;

  // Creates the internal table of `table`; false when the library could not.
  bool create(CallTable* table) {
    const classic::Table created =
        f_.it_create(classic::library_text(table->name), row_length_of(*table), 0, 0);
    if (created == nullptr) return false;
    slots_.push_back({table, created, 0});
    return true;
  }

  std::vector<TableSlot>& slots() { return slots_; }

  // The table the library could not delete; null when it deleted them all.
  const CallTable* delete_all() {
    for (TableSlot& slot : slots_) {
      if (!remove(&slot)) return slot.source;
    }
    return nullptr;
  }

 private:
  bool remove(TableSlot* slot) {
    const classic::Table table = std::exchange(slot->table, nullptr);
    if (f_.it_delete(table) == 0) return true;
    undeleted_->push_back(table);
    return false;
  }

  const classic::Functions& f_;
  std::vector<classic::Table>* undeleted_;
  std::vector<TableSlot> slots_;
};

// A failure with the library's record of why; the library keeps its own trace.
RfcFailure recorded_failure(const classic::Functions& f, FailureKind kind, FailedStep step) {
  RfcFailure failure;
  failure.kind = kind;
  failure.step = step;
  failure.record = classic_last_error(f);
  failure.reason = failure.record->message;
  failure.traced = true;
  return failure;
}

// The run cannot go on after the library's operation `step` on `table`.
void abort_call(const classic::Functions& f, FailedStep step, const std::string& table,
                CallOutcome* outcome) {
  outcome->failure = recorded_failure(f, FailureKind::kLibraryFault, step);
  outcome->failure->subject = table;
}

// RfcCall (`step` kSend) or RfcReceive (kReceive) gave `code`, which is not 0.
void fail_call(const classic::Functions& f, int code, FailedStep step, CallOutcome* outcome) {
  outcome->failure = recorded_failure(f, kind_of(code), step);
}

// Installs the table's row structure unless the library already has it.
bool install_once(const classic::Functions& f,
                  std::map<std::string, classic::TypeHandle>* structures, TableSlot* slot) {
  const CallTable& table = *slot->source;
  const auto known = structures->find(table.structure);
  if (known != structures->end()) {
    slot->type = known->second;
    return true;
  }
  std::vector<classic::TypeElement> elements;
  elements.reserve(table.fields.size());
  for (const RowField& field : table.fields) {
    elements.push_back(
        {field.name.c_str(), type_code(field.type), static_cast<unsigned>(field.length), 0, 0});
  }
  classic::TypeHandle installed = 0;
  if (f.install_structure(table.structure.c_str(), elements.data(),
                          static_cast<unsigned>(elements.size()), &installed) != 0) {
    return false;
  }
  structures->emplace(table.structure, installed);
  slot->type = installed;
  return true;
}

// A value's entry: a character or byte value travels as its whole text (no
// NUL), an integer as four bytes.
classic::Parameter parameter_of(CallValue* value) {
  const char* name = value->name.c_str();
  if (value->type == ValueType::kInteger) {
    return {name, name_length(value->name), classic::kTypeInteger, sizeof value->integer,
            &value->integer};
  }
  return {name, name_length(value->name), type_code(value->type),
          static_cast<unsigned>(value->text.size()), value->text.data()};
}

// The list the library reads, ended by a zeroed entry.
std::vector<classic::Parameter> parameter_list(std::vector<CallValue>* values) {
  std::vector<classic::Parameter> list;
  list.reserve(values->size() + 1);
  for (CallValue& value : *values) list.push_back(parameter_of(&value));
  list.push_back({});
  return list;
}

std::vector<classic::TableEntry> table_list(const std::vector<TableSlot>& slots) {
  std::vector<classic::TableEntry> list;
  list.reserve(slots.size() + 1);
  for (const TableSlot& slot : slots) {
    const CallTable& table = *slot.source;
    list.push_back({table.name.c_str(), name_length(table.name), slot.type, row_length_of(table),
                    slot.table, 0, 0});
  }
  list.push_back({});
  return list;
}

// Where a used field lies in the library's fixed-width rows.
struct FieldPlace {
  std::size_t offset = 0;
  std::size_t length = 0;
};

std::vector<FieldPlace> used_field_places(const CallTable& table) {
  std::vector<FieldPlace> places;
  std::size_t offset = 0;
  for (const RowField& field : table.fields) {
    if (field.used) places.push_back({offset, field.length});
    offset += field.length;
  }
  return places;
}

// Copies the table's rows out of the library, each split into the values
// of its used fields; false when a row could not be read.
bool read_rows(const classic::Functions& f, const TableSlot& slot) {
  CallTable& target = *slot.source;
  const std::vector<FieldPlace> places = used_field_places(target);
  target.rows.clear();
  for (unsigned row_number = 1; row_number <= f.it_fill(slot.table); ++row_number) {
    const void* line = f.it_get_line(slot.table, row_number);
    if (line == nullptr) return false;
    const char* bytes = static_cast<const char*>(line);
    CallRow& row = target.rows.emplace_back();
    row.reserve(places.size());
    for (const FieldPlace& place : places) row.emplace_back(bytes + place.offset, place.length);
  }
  return true;
}

// Sends the call and receives its answer into the importing values and the
// tables; when both went through, reads the rows. A library that breaks
// the connection inside either step calls its error handler and does not
// come back.
void exchange(const classic::Functions& f, classic::Handle handle, FunctionCall* call,
              std::vector<TableSlot>* slots, CallProgress* progress, CallOutcome* outcome) {
  std::vector<classic::Parameter> exporting = parameter_list(&call->exporting);
  std::vector<classic::Parameter> importing = parameter_list(&call->importing);
  std::vector<classic::TableEntry> tables = table_list(*slots);

  const int sent = f.call(handle, call->function.c_str(), exporting.data(), tables.data());
  progress->sent();
  if (sent != classic::kOk) {
    fail_call(f, sent, FailedStep::kSend, outcome);
    return;
  }
  char* exception = nullptr;
  const int received = f.receive(handle, importing.data(), tables.data(), &exception);
  progress->received();
  if (received != classic::kOk) {
    fail_call(f, received, FailedStep::kReceive, outcome);
    const bool raised = received == classic::kException || received == classic::kSystemException;
    if (raised && exception != nullptr) outcome->failure->exception = exception;
    return;
  }
  for (const TableSlot& slot : *slots) {
    if (!read_rows(f, slot)) {
      abort_call(f, FailedStep::kReadRows, slot.source->name, outcome);
      return;
    }
  }
}

}  // namespace

LibraryRecord classic_last_error(const classic::Functions& functions) {
  classic::ErrorInfo record{};
  functions.last_error(&record);
  return {classic::record_text(record.key), classic::record_text(record.status),
          classic::record_text(record.message), classic::record_text(record.intstat)};
}

CallOutcome call_classic_function(const classic::Functions& functions, classic::Handle handle,
                                  ClassicCallState* state, FunctionCall* call,
                                  CallProgress* progress) {
  CallOutcome outcome;
  CallTables tables(functions, &state->undeleted_tables);
  for (CallTable& table : call->tables) {
    if (!tables.create(&table)) {
      abort_call(functions, FailedStep::kCreateTable, table.name, &outcome);
      return outcome;
    }
  }
  for (TableSlot& slot : tables.slots()) {
    if (!install_once(functions, &state->structures, &slot)) {
      abort_call(functions, FailedStep::kInstallStructure, slot.source->structure, &outcome);
      return outcome;
    }
  }
  exchange(functions, handle, call, &tables.slots(), progress, &outcome);
  if (outcome.failure.has_value() && outcome.failure->ends_run()) return outcome;

  // A table the library would not delete ends the run, whatever the call came to.
  const CallTable* undeleted = tables.delete_all();
  if (undeleted != nullptr) {
    abort_call(functions, FailedStep::kDeleteTable, undeleted->name, &outcome);
  }
  return outcome;
}

}  // namespace velotrix
