error "Intentional runtime error"
