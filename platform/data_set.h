#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qo::platform {

class Field;

enum class FieldType { String, Integer, Boolean, Float, Currency, DateTime, Date, Time, Memo };

enum class DataSetState { Inactive, Browse, Edit, Insert, SetKey };

// A stored value: null, text, whole number, truth value or floating-point number (amounts and
// date-times are floating point, as the framework keeps them).
using FieldValue = std::variant<std::monostate, std::string, std::int64_t, bool, double>;

// The framework's database error (EDatabaseError), with its message.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;
};

// What a data set tells the grids and edits bound to it.
enum class DataEvent { DataSetChanged, RecordChanged, StateChanged, Scrolled };

// An in-memory data set: records with a cursor, browse/edit/insert states, append, insert,
// edit, post, cancel and delete, bookmarks, and change notices. Its fields are either added
// by the owner (declared fields) or created from the field definitions when it is opened,
// through the field class registry.
class DataSet {
public:
    using Bookmark = std::uint64_t;
    using Listener = std::function<void(DataSet&, DataEvent, Field*)>;
    using FieldFactory = std::function<std::unique_ptr<Field>(const FieldDef&)>;

    DataSet();
    ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    std::vector<FieldDef> field_defs;

    // Adds a field owned by the data set (declared fields, in order).
    Field& AddField(std::unique_ptr<Field> field);
    // Attaches a field owned elsewhere (a companion field); it detaches itself when it goes.
    void AttachField(Field& field);
    void DetachField(Field& field);
    const std::vector<Field*>& Fields() const { return fields_; }
    Field* FindField(std::string_view name) const;
    // Throws DatabaseError "Field 'X' not found" when missing.
    Field& FieldByName(std::string_view name) const;

    // Opening creates the fields of `field_defs` when no field was declared.
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    DataSetState State() const { return state_; }
    bool Editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }

    void Append();
    void Insert();
    // Edit of an empty data set inserts, as the framework does.
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit.
    void CheckBrowseMode();
    void EmptyTable();

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return records_.empty() && state_ != DataSetState::Insert; }
    int RecordCount() const { return static_cast<int>(records_.size()); }
    // 1-based position of the current record; -1 while inserting or when empty.
    int RecNo() const;
    void SetRecNo(int rec_no);

    Bookmark GetBookmark() const;
    bool BookmarkValid(Bookmark bookmark) const;
    void GotoBookmark(Bookmark bookmark);

    void DisableControls() { ++disable_count_; }
    void EnableControls();
    bool ControlsDisabled() const { return disable_count_ > 0; }
    int AddListener(Listener listener);
    void RemoveListener(int id);

    std::function<void(DataSet&)> on_new_record;
    std::function<void(DataSet&)> before_post;
    std::function<void(DataSet&)> after_post;
    std::function<void(DataSet&)> after_scroll;

    // Runs `read` with the fields showing record `rec_no` (1-based) and no notices, for grids
    // that draw every row; the current record is unchanged.
    void WithRecord(int rec_no, const std::function<void()>& read);

    // Field storage for the current record (the edit buffer while editing).
    const FieldValue& ValueOf(const Field& field) const;
    void SetValueOf(const Field& field, FieldValue value);

private:
    struct Record {
        Bookmark id = 0;
        std::map<const Field*, FieldValue> values;
    };

    void RequireActive() const;
    void Notify(DataEvent event, Field* field = nullptr);
    void Scrolled();
    void BeginInsert(int position);

    std::vector<std::unique_ptr<Field>> owned_;
    std::vector<Field*> fields_;
    std::vector<Record> records_;
    int current_ = -1;
    int peek_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    Record buffer_;
    int insert_at_ = -1;
    int before_insert_ = -1;
    Bookmark next_id_ = 1;
    int disable_count_ = 0;
    bool pending_change_ = false;
    std::map<int, Listener> listeners_;
    int next_listener_ = 1;
};

// The field classes a data set creates for itself, one per type; a library may put its own in
// place of the defaults.
void RegisterFieldClass(FieldType type, DataSet::FieldFactory factory);
std::unique_ptr<Field> CreateDefaultField(const FieldDef& def);

}  // namespace qo::platform
