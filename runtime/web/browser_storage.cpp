// Browser storage (placeholder).
