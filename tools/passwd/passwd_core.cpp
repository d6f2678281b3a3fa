// Provisional: replaced by the password tool.
