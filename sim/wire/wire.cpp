// Provisional: replaced by the frame codec.
