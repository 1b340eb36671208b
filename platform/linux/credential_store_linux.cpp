// The credential store on Linux: the Secret Service, through libsecret. An entry is an item of
// the default collection with the string attributes "service" and "user"; its secret is the
// text itself. One entry is one item: a write removes other items that carry the same two
// attributes.

#include <libsecret/secret.h>

#include <memory>
#include <string_view>

#include "platform/credential_store.hpp"

namespace solvane::platform {
namespace {

// Items are found by their two attributes alone, so that other programs that know only the
// service and the user find the same item whatever schema name they store with.
const SecretSchema& entry_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// The table borrows the name's texts; it must not outlive `name`.
Attributes attributes_of(const CredentialName& name) {
    Attributes table{g_hash_table_new(g_str_hash, g_str_equal)};
    g_hash_table_insert(table.get(), const_cast<char*>("service"),
                        const_cast<char*>(name.service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("user"),
                        const_cast<char*>(name.user.c_str()));
    return table;
}

StoreError take_error(GError* error) {
    StoreError result{error != nullptr && error->message != nullptr
                          ? std::string(error->message)
                          : std::string("the Secret Service failed")};
    g_clear_error(&error);
    return result;
}

// Whether the item is in the form this store writes: the two attributes and libsecret's schema
// attribute, nothing more.
bool is_own_form(SecretItem* item) {
    GHashTable* attributes = secret_item_get_attributes(item);
    const auto* schema = static_cast<const char*>(g_hash_table_lookup(attributes, "xdg:schema"));
    const bool own = g_hash_table_size(attributes) == 3 && schema != nullptr &&
                     std::string_view(schema) == entry_schema().name;
    g_hash_table_unref(attributes);
    return own;
}

// Another program may keep the same entry in an item of another form (another schema name, or
// more attributes), which a write of ours does not replace and a lookup may find first. Once the
// new secret is stored those items go, so that every reader finds the text just written. Locked
// items are left alone, and so is an item whose removal fails: the next write tries again.
void remove_other_forms(const CredentialName& name) {
    auto attributes = attributes_of(name);
    GList* items = secret_service_search_sync(nullptr, &entry_schema(), attributes.get(),
                                              SECRET_SEARCH_ALL, nullptr, nullptr);
    for (GList* node = items; node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (secret_item_get_locked(item) == FALSE && !is_own_form(item)) {
            (void)secret_item_delete_sync(item, nullptr, nullptr);
        }
    }
    g_list_free_full(items, g_object_unref);
}

class SecretServiceStore final : public CredentialStore {
protected:
    std::expected<std::optional<std::string>, StoreError> do_read(
        const CredentialName& name) override {
        auto attributes = attributes_of(name);
        GError* error = nullptr;
        SecretValue* value =
            secret_password_lookupv_binary_sync(&entry_schema(), attributes.get(), nullptr, &error);
        if (error != nullptr) {
            if (value != nullptr) {
                secret_value_unref(value);
            }
            return std::unexpected(take_error(error));
        }
        if (value == nullptr) {
            return std::optional<std::string>{};
        }
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        std::string secret(data != nullptr ? data : "", data != nullptr ? length : 0);
        secret_value_unref(value);
        return std::optional<std::string>{std::move(secret)};
    }

    std::expected<void, StoreError> do_write(const CredentialName& name,
                                             std::string_view secret) override {
        auto attributes = attributes_of(name);
        SecretValue* value =
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
        const std::string label = name.user + "." + name.service;
        GError* error = nullptr;
        const gboolean stored = secret_password_storev_binary_sync(
            &entry_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
            nullptr, &error);
        secret_value_unref(value);
        if (error != nullptr || stored == FALSE) {
            return std::unexpected(take_error(error));
        }
        remove_other_forms(name);
        return {};
    }

    std::expected<bool, StoreError> do_remove(const CredentialName& name) override {
        auto attributes = attributes_of(name);
        GError* error = nullptr;
        const gboolean removed =
            secret_password_clearv_sync(&entry_schema(), attributes.get(), nullptr, &error);
        if (error != nullptr) {
            return std::unexpected(take_error(error));
        }
        return removed != FALSE;
    }
};

}  // namespace

CredentialStore& system_credential_store() {
    static SecretServiceStore store;
    return store;
}

}  // namespace solvane::platform
