#include "platform/data_set.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/data_fields.h"

namespace qo::platform {

namespace {

const FieldValue kNull;

struct FieldRegistry {
    std::mutex mutex;
    std::map<FieldType, DataSet::FieldFactory> factories;
};

FieldRegistry& Registry() {
    static FieldRegistry registry;
    return registry;
}

std::unique_ptr<Field> FrameworkField(const FieldDef& def) {
    switch (def.type) {
        case FieldType::String:
            return std::make_unique<StringField>(def.name, def.size);
        case FieldType::Integer:
            return std::make_unique<IntegerField>(def.name);
        case FieldType::Boolean:
            return std::make_unique<BooleanField>(def.name);
        case FieldType::Float:
            return std::make_unique<FloatField>(def.name);
        case FieldType::Currency:
            return std::make_unique<CurrencyField>(def.name);
        case FieldType::DateTime:
            return std::make_unique<DateTimeField>(def.name);
        case FieldType::Date:
            return std::make_unique<DateField>(def.name);
        case FieldType::Time:
            return std::make_unique<TimeField>(def.name);
        case FieldType::Memo:
            return std::make_unique<MemoField>(def.name);
    }
    return nullptr;
}

}  // namespace

void RegisterFieldClass(FieldType type, DataSet::FieldFactory factory) {
    std::lock_guard lock(Registry().mutex);
    Registry().factories[type] = std::move(factory);
}

std::unique_ptr<Field> CreateDefaultField(const FieldDef& def) {
    DataSet::FieldFactory factory;
    {
        std::lock_guard lock(Registry().mutex);
        auto it = Registry().factories.find(def.type);
        if (it != Registry().factories.end()) factory = it->second;
    }
    return factory ? factory(def) : FrameworkField(def);
}

DataSet::DataSet() = default;

DataSet::~DataSet() {
    listeners_.clear();
    const std::vector<Field*> fields = fields_;
    for (Field* f : fields) f->SetDataSet(nullptr);
}

Field& DataSet::AddField(std::unique_ptr<Field> field) {
    Field& ref = *field;
    owned_.push_back(std::move(field));
    ref.SetDataSet(this);
    return ref;
}

void DataSet::AttachField(Field& field) {
    if (std::find(fields_.begin(), fields_.end(), &field) == fields_.end())
        fields_.push_back(&field);
}

void DataSet::DetachField(Field& field) {
    std::erase(fields_, &field);
    for (Record& r : records_) r.values.erase(&field);
    buffer_.values.erase(&field);
}

Field* DataSet::FindField(std::string_view name) const {
    for (Field* f : fields_) {
        const std::string& n = f->FieldName();
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return f;
    }
    return nullptr;
}

Field& DataSet::FieldByName(std::string_view name) const {
    if (Field* f = FindField(name)) return *f;
    throw DatabaseError("Field '" + std::string(name) + "' not found");
}

void DataSet::RequireActive() const {
    if (!Active()) throw DatabaseError("Cannot perform this operation on a closed dataset");
}

void DataSet::Notify(DataEvent event, Field* field) {
    if (disable_count_ > 0) {
        pending_change_ = true;
        return;
    }
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(*this, event, field);
}

void DataSet::Scrolled() {
    Notify(DataEvent::Scrolled);
    if (after_scroll) after_scroll(*this);
}

void DataSet::EnableControls() {
    if (disable_count_ > 0) --disable_count_;
    if (disable_count_ == 0 && pending_change_) {
        pending_change_ = false;
        Notify(DataEvent::DataSetChanged);
    }
}

int DataSet::AddListener(Listener listener) {
    listeners_[next_listener_] = std::move(listener);
    return next_listener_++;
}

void DataSet::RemoveListener(int id) { listeners_.erase(id); }

void DataSet::Open() {
    if (Active()) return;
    if (fields_.empty())
        for (const FieldDef& def : field_defs) AddField(CreateDefaultField(def));
    state_ = DataSetState::Browse;
    current_ = records_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = records_.empty();
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::DataSetChanged);
}

void DataSet::Close() {
    if (!Active()) return;
    state_ = DataSetState::Inactive;
    records_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    Notify(DataEvent::StateChanged);
}

void DataSet::CheckBrowseMode() {
    RequireActive();
    if (Editing()) Post();
}

void DataSet::BeginInsert(int position) {
    CheckBrowseMode();
    buffer_ = Record{next_id_++, {}};
    before_insert_ = current_;
    insert_at_ = std::clamp(position, 0, RecordCount());
    state_ = DataSetState::Insert;
    Notify(DataEvent::StateChanged);
    if (on_new_record) on_new_record(*this);
}

void DataSet::Append() { BeginInsert(RecordCount()); }

void DataSet::Insert() { BeginInsert(current_ < 0 ? 0 : current_); }

void DataSet::Edit() {
    RequireActive();
    if (Editing()) return;
    if (records_.empty()) {
        Insert();
        return;
    }
    buffer_ = records_[current_];
    state_ = DataSetState::Edit;
    Notify(DataEvent::StateChanged);
}

void DataSet::Post() {
    RequireActive();
    if (!Editing()) return;
    if (before_post) before_post(*this);
    if (state_ == DataSetState::Insert) {
        records_.insert(records_.begin() + insert_at_, buffer_);
        current_ = insert_at_;
    } else {
        records_[current_] = buffer_;
    }
    buffer_ = Record{};
    state_ = DataSetState::Browse;
    eof_ = bof_ = false;
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::DataSetChanged);
    if (after_post) after_post(*this);
}

void DataSet::Cancel() {
    if (!Editing()) return;
    if (state_ == DataSetState::Insert) current_ = std::min(before_insert_, RecordCount() - 1);
    buffer_ = Record{};
    state_ = DataSetState::Browse;
    Notify(DataEvent::StateChanged);
    Notify(DataEvent::DataSetChanged);
}

void DataSet::Delete() {
    RequireActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (records_.empty()) throw DatabaseError("Cannot perform this operation on an empty dataset");
    if (state_ == DataSetState::Edit) {
        buffer_ = Record{};
        state_ = DataSetState::Browse;
        Notify(DataEvent::StateChanged);
    }
    records_.erase(records_.begin() + current_);
    if (current_ >= RecordCount()) current_ = RecordCount() - 1;
    eof_ = bof_ = records_.empty();
    Notify(DataEvent::DataSetChanged);
}

void DataSet::EmptyTable() {
    RequireActive();
    buffer_ = Record{};
    state_ = DataSetState::Browse;
    records_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    Notify(DataEvent::DataSetChanged);
}

void DataSet::First() {
    CheckBrowseMode();
    current_ = records_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = records_.empty();
    Scrolled();
}

void DataSet::Last() {
    CheckBrowseMode();
    current_ = RecordCount() - 1;
    eof_ = true;
    bof_ = records_.empty();
    Scrolled();
}

void DataSet::Next() {
    CheckBrowseMode();
    if (current_ + 1 < RecordCount()) {
        ++current_;
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
    Scrolled();
}

void DataSet::Prior() {
    CheckBrowseMode();
    if (current_ > 0) {
        --current_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
    Scrolled();
}

int DataSet::MoveBy(int distance) {
    int moved = 0;
    for (; distance > 0 && current_ + 1 < RecordCount(); --distance, ++moved) Next();
    for (; distance < 0 && current_ > 0; ++distance, --moved) Prior();
    return moved;
}

int DataSet::RecNo() const {
    if (state_ == DataSetState::Insert || current_ < 0) return -1;
    return current_ + 1;
}

void DataSet::SetRecNo(int rec_no) {
    CheckBrowseMode();
    if (records_.empty()) return;
    current_ = std::clamp(rec_no, 1, RecordCount()) - 1;
    bof_ = eof_ = false;
    Scrolled();
}

DataSet::Bookmark DataSet::GetBookmark() const {
    if (state_ == DataSetState::Insert || current_ < 0) return 0;
    return records_[current_].id;
}

bool DataSet::BookmarkValid(Bookmark bookmark) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const Record& r) { return r.id == bookmark; });
}

void DataSet::GotoBookmark(Bookmark bookmark) {
    CheckBrowseMode();
    auto it = std::find_if(records_.begin(), records_.end(),
                           [&](const Record& r) { return r.id == bookmark; });
    if (it == records_.end()) throw DatabaseError("Record not found");
    current_ = static_cast<int>(it - records_.begin());
    bof_ = eof_ = false;
    Scrolled();
}

void DataSet::WithRecord(int rec_no, const std::function<void()>& read) {
    const int index = rec_no - 1;
    if (index < 0 || index >= RecordCount()) return;
    const int saved = peek_;
    peek_ = index;
    try {
        read();
    } catch (...) {
        peek_ = saved;
        throw;
    }
    peek_ = saved;
}

const FieldValue& DataSet::ValueOf(const Field& field) const {
    const bool current = peek_ < 0 || (peek_ == current_ && state_ == DataSetState::Edit);
    const Record* r = !current        ? &records_[peek_]
                      : Editing()     ? &buffer_
                      : current_ >= 0 ? &records_[current_]
                                      : nullptr;
    if (!r) return kNull;
    auto it = r->values.find(&field);
    return it == r->values.end() ? kNull : it->second;
}

void DataSet::SetValueOf(const Field& field, FieldValue value) {
    if (!Editing()) throw DatabaseError("Dataset not in edit or insert mode");
    buffer_.values[&field] = std::move(value);
    Notify(DataEvent::RecordChanged, const_cast<Field*>(&field));
}

}  // namespace qo::platform
